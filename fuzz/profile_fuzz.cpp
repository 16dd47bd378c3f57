// Feeds bytes to the INI reader as a language file and reads the keys the
// program asks for, with the buffer sizes it uses.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/texts/ProfileReader.h"
#include "core/texts/Utf16.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const pv::ProfileReader reader = pv::ProfileReader::FromBytes(bytes);
    for (const std::size_t buffer : {0, 1, 2, 20, 260}) {
        for (const char* key : {"UI_String", "Msg_String", "MSG_COPY_OVER", "PATH_SETTING", ""}) {
            const pv::ProfileValue value = reader.Read("MAIN", key, buffer);
            // What comes back is valid UTF-8 that fits the buffer.
            const auto units = pv::utf16::UnitCount(value.text);
            if (!units || *units != value.count || (buffer && value.count >= buffer))
                __builtin_trap();
        }
    }
    return 0;
}
