// The clients whose KAVRITH_INIT succeeded, by the address of their record. A request is
// carried out only for a record found here, and its answer goes to the semaphore and queue
// handles the server opened itself, not to whatever the record's handle words hold now.
#pragma once

#include <platform/os2def.h>

#include <cstdint>
#include <vector>

namespace kavrith {

struct ClientLink {
    uint32_t record = 0;     // address of the client's Kavrith_packet
    HEV replySem = 0;        // the server's handle of its wake-up semaphore
    HQUEUE notifyQueue = 0;  // the server's handle of its listener queue
    PID pid = 0;             // the client's process (the listener queue's owner)
};

class ClientTable {
  public:
    // Adds the client, or replaces the entry of a record that was initialised again.
    void add(const ClientLink& link);
    // The client whose record is at address, or null.
    const ClientLink* find(uint32_t record) const;
    void remove(uint32_t record);
    // Every client, in the order they connected.
    const std::vector<ClientLink>& all() const { return links_; }

  private:
    std::vector<ClientLink> links_;
};

}  // namespace kavrith
