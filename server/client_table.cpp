// A short list: a handful of clients at most.
#include "client_table.h"

#include <algorithm>

namespace kavrith {

void ClientTable::add(const ClientLink& link) {
    remove(link.record);
    links_.push_back(link);
}

const ClientLink* ClientTable::find(uint32_t record) const {
    for (const auto& link : links_)
        if (link.record == record) return &link;
    return nullptr;
}

void ClientTable::remove(uint32_t record) {
    std::erase_if(links_, [record](const ClientLink& l) { return l.record == record; });
}

}  // namespace kavrith
