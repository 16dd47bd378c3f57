/*
 * Fills in the header for an SG_IO call and afterwards reduces the call's outcome to one error
 * number. The header only borrows the buffers, so they must live until the ioctl has returned.
 */
#include "platform/linux/SgIoRequest.h"

#include <cerrno>
#include <cstring>
#include <limits>

namespace pv::linux_platform {

namespace {

// Sense data accompanying a CHECK CONDITION is reported by the driver as a
// note, not as an error of its own.
constexpr unsigned kDriverSense = 0x08;

unsigned int Milliseconds(uint32_t seconds) {
    // Multiplied in 64 bits and capped: 5,000,000 seconds are 5,000,000,000 ms, which would wrap
    // in 32 bits to a much shorter time-out.
    const uint64_t ms = static_cast<uint64_t>(seconds) * 1000u;
    const uint64_t limit = std::numeric_limits<unsigned int>::max();
    return static_cast<unsigned int>(ms > limit ? limit : ms);
}

}  // namespace

sg_io_hdr_t BuildSgIoRequest(DataDirection direction, const SgIoBuffers& b,
                             uint32_t timeoutSeconds) {
    sg_io_hdr_t h;
    std::memset(&h, 0, sizeof h);
    h.interface_id = 'S';
    if (b.length == 0) {
        h.dxfer_direction = SG_DXFER_NONE;
    } else {
        h.dxfer_direction = direction == DataDirection::In ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV;
    }
    h.cmd_len = b.cdbLength;
    // The header's field is not const, hence the cast.
    h.cmdp = const_cast<unsigned char*>(b.cdb);
    h.dxfer_len = b.length;
    h.dxferp = b.length ? b.data : nullptr;
    h.mx_sb_len = b.senseLength;
    h.sbp = b.sense;
    h.timeout = Milliseconds(timeoutSeconds);
    return h;
}

unsigned SgIoResult(int ioctlResult, int ioctlErrno, const sg_io_hdr_t& header) {
    // A failed call without an error number becomes EIO, as 0 would read as success.
    if (ioctlResult < 0) return ioctlErrno != 0 ? static_cast<unsigned>(ioctlErrno) : EIO;
    if (header.host_status != 0) return EIO;
    if ((header.driver_status & ~kDriverSense) != 0) return EIO;
    return 0;
}

}  // namespace pv::linux_platform
