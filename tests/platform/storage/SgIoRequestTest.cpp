/*
 * Checks both ends of an SG_IO call without issuing an ioctl. The first suite hands
 * BuildSgIoRequest a direction, buffers, lengths and a time-out, and compares the returned header
 * field by field. The second fills in a header's status fields by hand and checks the one error
 * number SgIoResult makes of them together with the ioctl's own result and errno. Both suites are
 * driven by tables whose rows run as separate tests.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

#include "platform/linux/SgIoRequest.h"

namespace pv::linux_platform {
namespace {

struct RequestCase {
    DataDirection direction;
    uint8_t cdbLength;
    uint32_t length;
    uint32_t timeoutSeconds;
    int expectedDirection;
    unsigned expectedTimeoutMs;
};

class SgIoRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(SgIoRequestTest, FillsEveryField) {
    const RequestCase& c = GetParam();
    // The bytes themselves are not compared, only the pointer to them. The array is 16 long so
    // that both CDB lengths in the table, 12 and 14, fit.
    uint8_t cdb[16] = {0xF5, 0x41, 0x50, 0x49, 0x58, 0xF0};
    uint8_t data[64] = {};
    uint8_t sense[24] = {};
    const sg_io_hdr_t h = BuildSgIoRequest(
        c.direction, {cdb, c.cdbLength, data, c.length, sense, 24}, c.timeoutSeconds);
    EXPECT_EQ(h.interface_id, 'S');
    EXPECT_EQ(h.dxfer_direction, c.expectedDirection);
    EXPECT_EQ(h.cmd_len, c.cdbLength);
    EXPECT_EQ(h.cmdp, cdb);
    EXPECT_EQ(h.dxfer_len, c.length);
    // A data buffer is passed in even when the length is 0, so the row without data proves that
    // the pointer is dropped and not merely copied.
    EXPECT_EQ(h.dxferp, c.length ? static_cast<void*>(data) : nullptr);
    EXPECT_EQ(h.mx_sb_len, 24);
    EXPECT_EQ(h.sbp, sense);
    EXPECT_EQ(h.timeout, c.expectedTimeoutMs);
    // No scatter list: dxferp then points straight at the data buffer.
    EXPECT_EQ(h.iovec_count, 0);
    EXPECT_EQ(h.flags, 0u);
    EXPECT_EQ(h.pack_id, 0);
    EXPECT_EQ(h.usr_ptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Storage, SgIoRequestTest,
                         ::testing::Values(
                             // The status command: 14-byte CDB, 14 bytes in, 100 s.
                             RequestCase{DataDirection::In, 14, 14, 100, SG_DXFER_FROM_DEV, 100000},
                             // The buffer read: 4 bytes in.
                             RequestCase{DataDirection::In, 14, 4, 100, SG_DXFER_FROM_DEV, 100000},
                             // The acknowledge: 12-byte CDB, 4 bytes out.
                             RequestCase{DataDirection::Out, 12, 4, 100, SG_DXFER_TO_DEV, 100000},
                             // No data at all.
                             RequestCase{DataDirection::Out, 12, 0, 1, SG_DXFER_NONE, 1000},
                             // A time-out too long for milliseconds is the longest there is.
                             RequestCase{DataDirection::In, 14, 14, 0xFFFFFFFFu, SG_DXFER_FROM_DEV,
                                         UINT_MAX}));

struct ResultCase {
    int ioctlResult;
    int ioctlErrno;
    unsigned short hostStatus;
    unsigned short driverStatus;
    unsigned char status;
    unsigned expected;
};

class SgIoResultTest : public ::testing::TestWithParam<ResultCase> {};

TEST_P(SgIoResultTest, IsZeroOnlyWithoutHostOrDriverError) {
    const ResultCase& c = GetParam();
    // Value-initialised, so fields the row does not name are zero and cannot sway the result.
    sg_io_hdr_t h{};
    h.host_status = c.hostStatus;
    h.driver_status = c.driverStatus;
    h.status = c.status;
    EXPECT_EQ(SgIoResult(c.ioctlResult, c.ioctlErrno, h), c.expected);
}

// A failed ioctl gives its errno, or EIO when errno is 0, so that a failure never reads as
// success. Driver status 0x08 alone still gives 0, because it only says that sense data came
// along. 0x0E is 0x08 with 0x06 added, and the 0x06 that remains makes it EIO.
INSTANTIATE_TEST_SUITE_P(Storage, SgIoResultTest,
                         ::testing::Values(ResultCase{0, 0, 0, 0, 0, 0},
                                           // The device's CHECK CONDITION with sense data.
                                           ResultCase{0, 0, 0, 0x08, 0x02, 0},
                                           ResultCase{-1, EPERM, 0, 0, 0, EPERM},
                                           ResultCase{-1, EACCES, 0, 0, 0, EACCES},
                                           ResultCase{-1, 0, 0, 0, 0, EIO},
                                           ResultCase{0, 0, 0x01, 0, 0, EIO},  // no connect
                                           ResultCase{0, 0, 0x03, 0, 0, EIO},  // time-out
                                           ResultCase{0, 0, 0, 0x06, 0, EIO},  // driver time-out
                                           ResultCase{0, 0, 0, 0x0E, 0, EIO}));

}  // namespace
}  // namespace pv::linux_platform
