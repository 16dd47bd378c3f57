#pragma once

#include <scsi/sg.h>

#include <cstdint>

namespace pv::linux_platform {

enum class DataDirection { In, Out };

// The buffers of one pass-through request; the request points into them.
struct SgIoBuffers {
    const uint8_t* cdb = nullptr;
    uint8_t cdbLength = 0;
    uint8_t* data = nullptr;  // received into (In) or sent from (Out)
    uint32_t length = 0;
    uint8_t* sense = nullptr;
    uint8_t senseLength = 0;
};

// The SG_IO header for a command with data in or out: the CDB and its
// length, the direction (none when length is 0), the data, the sense area
// and the time-out in milliseconds.
sg_io_hdr_t BuildSgIoRequest(DataDirection direction, const SgIoBuffers& buffers,
                             uint32_t timeoutSeconds);

// 0 when the request completed without host or driver error; else the error
// number of the failed call, or EIO for a host or driver error. The device's
// own status and sense data are not judged: the callers read the answer.
unsigned SgIoResult(int ioctlResult, int ioctlErrno, const sg_io_hdr_t& header);

}  // namespace pv::linux_platform
