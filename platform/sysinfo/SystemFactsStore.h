#pragma once
// A small key-value store of facts about the computer, queried the way the About window
// has always queried them: open a key, read named values into a byte buffer the caller
// owns, close the key. Linux has no such store, so LinuxSystemFactsStore gathers the few
// facts from where Linux keeps them; tests pass a fake.
#include <cstdint>
#include <string_view>

namespace chromvis {

// 0 stands for "no key"; an open key is never 0.
using FactsKey = std::uintptr_t;

enum class FactsRoot { LocalMachine };
enum class FactsAccess : std::uint32_t { Query = 1 };

// The only value type there is: 8-bit text followed by a NUL byte.
inline constexpr std::uint32_t kTextValue = 1;

enum class FactsStatus {
    Success,
    NotFound,       // no such key, or the value is not known on this computer
    MoreData,       // the value's text plus its NUL needs more bytes than offered
    InvalidHandle,  // the key is 0 or not open
};

// The key that holds the operating system's product name and its registered owner and
// organization, in the spelling the About window uses.
inline constexpr std::string_view kCurrentVersionKeyPath = "SOFTWARE\\MICROSOFT\\Windows\\CurrentVersion";
inline constexpr std::string_view kProductNameValue = "ProductName";
inline constexpr std::string_view kRegisteredOwnerValue = "RegisteredOwner";
inline constexpr std::string_view kRegisteredOrganizationValue = "RegisteredOrganization";

class SystemFactsStore {
public:
    virtual ~SystemFactsStore() = default;

    // On success `key` receives the open key; on failure it keeps what it held.
    virtual FactsStatus OpenKey(FactsRoot root, std::string_view path, std::uint32_t options, FactsAccess access,
                                FactsKey& key) = 0;

    // Reads value `name` of `key` into buffer[0 .. size).
    // Success: the value's bytes and one NUL stand at the start of the buffer, the bytes
    //   after them are untouched, `size` becomes the number of bytes written (NUL
    //   included) and `type` becomes kTextValue.
    // MoreData: the buffer is untouched, `size` becomes the number of bytes needed and
    //   `type` becomes kTextValue.
    // Any other status: buffer, `size` and `type` are untouched.
    virtual FactsStatus QueryValue(FactsKey key, std::string_view name, std::uint32_t& type, std::uint8_t* buffer,
                                   std::uint32_t& size) = 0;

    // Closing 0 or a key that is not open does nothing and answers InvalidHandle.
    virtual FactsStatus CloseKey(FactsKey key) = 0;
};

}  // namespace chromvis
