#pragma once

namespace pv {

// The family number is the position of the bridge chip's identifier in the
// fixed list; discovery enumerates them in this order.
enum ChipFamily : int {
    CHIP_NONE = 0,
    CHIP_0402_5627 = 1,
    CHIP_0402_5637 = 2,
    CHIP_067B_2506 = 3,
    CHIP_067B_2507 = 4,
    CHIP_13FD_1650 = 5,
    CHIP_152D_2336 = 6,
    CHIP_152D_2338 = 7,
    CHIP_04FC_0C15 = 8,
    CHIP_04FC_0C25 = 9,
    CHIP_ESATA = 10,
};

inline constexpr int kUsbFamilyCount = 9;
inline constexpr int kEsataFirmwareId = 242;

// The USB identifier of families 1..9; nullptr for the others.
inline constexpr const char* ChipIdentifier(int family) {
    constexpr const char* ids[] = {
        nullptr,
        "USB\\VID_0402&PID_5627",
        "USB\\VID_0402&PID_5637",
        "USB\\VID_067B&PID_2506",
        "USB\\VID_067B&PID_2507",
        "USB\\VID_13FD&PID_1650",
        "USB\\VID_152D&PID_2336",
        "USB\\VID_152D&PID_2338",
        "USB\\VID_04FC&PID_0C15",
        "USB\\VID_04FC&PID_0C25",
    };
    return family >= 1 && family <= kUsbFamilyCount ? ids[family] : nullptr;
}

}  // namespace pv
