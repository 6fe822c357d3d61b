// The profile functions: handles of open profiles over profile files.
#include <platform/prf.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "profile_file.h"

namespace {

// Keeps open profiles in a table from handle to a shared, in-memory copy of the file's contents.
// Opening reads the file once, queries answer from that copy, and writes go through
// prf::updateProfileFile, which is handed the copy as well. The table lock covers handles only and
// is released before a profile's own lock is taken, so work on one profile does not hold up the
// others. Outcomes are kept per thread for PrfQueryLastError.
struct OpenProfile {
    std::string path;
    std::mutex lock;
    prf::Contents contents;  // as read at open or left by this handle's last write
};

std::mutex tableLock;
std::map<HINI, std::shared_ptr<OpenProfile>> openProfiles;
HINI nextHandle = 1;

thread_local APIRET lastError = NO_ERROR;

// Success overwrites the thread's last error too, so an earlier failure must be queried before the
// next call.
BOOL result(APIRET rc) {
    lastError = rc;
    return rc == NO_ERROR ? TRUE : FALSE;
}

// Returns a shared reference, so a profile closed by another thread stays alive until the call
// using it ends.
std::shared_ptr<OpenProfile> find(HINI hini) {
    std::lock_guard guard(tableLock);
    auto it = openProfiles.find(hini);
    return it == openProfiles.end() ? nullptr : it->second;
}

bool named(PCSZ name) {
    return name && *name;
}

// Names followed by a NUL each, then one more NUL.
template <typename Map>
prf::Value nameList(const Map& map) {
    // Keys A and BC give the six bytes A 0 B C 0 0; an empty map gives a single NUL.
    prf::Value list;
    for (const auto& entry : map) {
        list.insert(list.end(), entry.first.begin(), entry.first.end());
        list.push_back(0);
    }
    list.push_back(0);
    return list;
}

// What a query names: a value, the keys of an application, or the applications.
APIRET lookUp(HINI hini, PCSZ application, PCSZ key, prf::Value& data) {
    auto profile = find(hini);
    if (!profile) return ERROR_INVALID_HANDLE;
    // Null widens the query to a list of names, while an empty string is an error. With a null
    // application the key is not looked at further.
    if ((application && !*application) || (key && !*key)) return ERROR_INVALID_PARAMETER;
    std::lock_guard guard(profile->lock);
    if (!application) {
        data = nameList(profile->contents);
        return NO_ERROR;
    }
    auto section = profile->contents.find(application);
    if (section == profile->contents.end()) return ERROR_PROFILE_NOT_FOUND;
    if (!key) {
        data = nameList(section->second);
        return NO_ERROR;
    }
    auto value = section->second.find(key);
    if (value == section->second.end()) return ERROR_PROFILE_NOT_FOUND;
    data = value->second;
    return NO_ERROR;
}

}  // namespace

extern "C" {

HINI PrfOpenProfile(HAB, PCSZ fileName) {
    auto profile = std::make_shared<OpenProfile>();
    APIRET rc = prf::resolveProfilePath(fileName, profile->path);
    if (rc == NO_ERROR) rc = prf::readProfileFile(profile->path, profile->contents);
    if (rc != NO_ERROR) {
        lastError = rc;
        return 0;
    }
    // The file is read before this lock is taken. Handle 0 is skipped because it reports failure,
    // and handles still open are skipped once the counter wraps.
    std::lock_guard guard(tableLock);
    while (nextHandle == 0 || openProfiles.count(nextHandle)) ++nextHandle;
    HINI hini = nextHandle++;
    openProfiles.emplace(hini, std::move(profile));
    lastError = NO_ERROR;
    return hini;
}

BOOL PrfCloseProfile(HINI hini) {
    std::lock_guard guard(tableLock);
    return result(openProfiles.erase(hini) ? NO_ERROR : ERROR_INVALID_HANDLE);
}

BOOL PrfQueryProfileSize(HINI hini, PCSZ application, PCSZ key, PULONG size) {
    if (!size) return result(ERROR_INVALID_PARAMETER);
    prf::Value data;
    APIRET rc = lookUp(hini, application, key, data);
    *size = rc == NO_ERROR ? static_cast<ULONG>(data.size()) : 0;
    return result(rc);
}

BOOL PrfQueryProfileData(HINI hini, PCSZ application, PCSZ key, PVOID buffer, PULONG length) {
    if (!length || (!buffer && *length)) return result(ERROR_INVALID_PARAMETER);
    prf::Value data;
    APIRET rc = lookUp(hini, application, key, data);
    if (rc != NO_ERROR) {
        *length = 0;
        return result(rc);
    }
    // A value of 10 bytes with room for 4 copies 4, sets the length to 4 and fails with
    // ERROR_BUFFER_OVERFLOW.
    ULONG copied = data.size() < *length ? static_cast<ULONG>(data.size()) : *length;
    if (copied) std::memcpy(buffer, data.data(), copied);
    *length = copied;
    return result(copied < data.size() ? ERROR_BUFFER_OVERFLOW : NO_ERROR);
}

BOOL PrfWriteProfileData(HINI hini, PCSZ application, PCSZ key, PVOID data, ULONG length) {
    // A null key is accepted only with null data, which removes the whole application.
    if (!named(application) || (key && !*key) || (!key && data) || length > PRF_MAX_VALUE) {
        return result(ERROR_INVALID_PARAMETER);
    }
    auto profile = find(hini);
    if (!profile) return result(ERROR_INVALID_HANDLE);
    std::string app = application;
    // Returns whether it altered the contents. Null data means removal whatever the length;
    // non-null data of length 0 stores an empty value.
    auto change = [&](prf::Contents& contents) {
        auto section = contents.find(app);
        if (!data) {
            // Removing what is not there changes nothing and writes nothing.
            if (section == contents.end()) return false;
            if (!key) {
                contents.erase(section);
                return true;
            }
            if (!section->second.erase(key)) return false;
            // An application left without keys goes too, so it no longer appears in the list of
            // names.
            if (section->second.empty()) contents.erase(section);
            return true;
        }
        const auto* bytes = static_cast<const uint8_t*>(data);
        prf::Value value(bytes, bytes + length);
        if (section != contents.end()) {
            auto old = section->second.find(key);
            // The same bytes again: the file already says this.
            if (old != section->second.end() && old->second == value) return false;
        }
        contents[app][key] = std::move(value);
        return true;
    };
    std::lock_guard guard(profile->lock);
    return result(prf::updateProfileFile(profile->path, change, profile->contents));
}

APIRET PrfQueryLastError(void) {
    return lastError;
}

}  // extern "C"
