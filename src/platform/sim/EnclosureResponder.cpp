/*
 * Plays the firmware side of the vendor SCSI commands for a simulated enclosure. AnswerCommandIn
 * and AnswerCommandOut choose by the enclosure's family, compare the command block byte by byte,
 * and return a default CommandAnswer, which is a failed request, for whatever does not match. The
 * state they change is the press latch in SimEnclosure: families 1, 2 and 7 clear it while
 * reporting it, while family 5 keeps it set through reads and clears it on a separate acknowledge.
 * stateChanged tells the caller that the latch was cleared.
 */
#include "platform/sim/EnclosureResponder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pv::sim {

namespace {

// The family's vendor status command: the opcode, "APIX", 0xF0, and the
// sub-command in byte 6.
constexpr std::array<uint8_t, 5> kApix = {0x41, 0x50, 0x49, 0x58, 0xF0};
constexpr std::array<uint8_t, 12> kJmSecond = {0xDF, 0x10, 0x00, 0x00, 0x02, 0x00,
                                               0x00, 0x00, 0x00, 0x00, 0x00, 0xFF};
constexpr std::array<uint8_t, 9> kReadButton = {0x3C, 0x01, 0x00, 0x02, 0x00,
                                                0x0C, 0x00, 0x00, 0x04};
constexpr std::array<uint8_t, 9> kReadAfterAck = {0x3C, 0x01, 0x00, 0x02, 0x00,
                                                  0x00, 0x00, 0x00, 0x04};
constexpr std::array<uint8_t, 9> kAcknowledge = {0x3B, 0x05, 0x00, 0x02, 0x00,
                                                 0x24, 0x00, 0x00, 0x04};
constexpr std::array<uint8_t, 4> kAckData = {0x00, 0x00, 0x00, 0x10};

constexpr std::size_t kStatusAnswerSize = 14;
constexpr std::size_t kBufferAnswerSize = 4;

// The command is prefix followed by zeros up to cdbLength.
template <std::size_t N>
bool Matches(const uint8_t* cdb, std::size_t cdbLength, const std::array<uint8_t, N>& prefix,
             std::size_t from = 0) {
    // Checked first, so the comparison below stays inside the command. The 9 bytes of kReadButton
    // in a 14-byte command leave bytes 9 to 13, which must be zero.
    if (cdbLength < from + N) return false;
    if (!std::equal(prefix.begin(), prefix.end(), cdb + from)) return false;
    return std::all_of(cdb + from + N, cdb + cdbLength, [](uint8_t b) { return b == 0; });
}

// Leaves byte 6, the sub-command, unchecked for the caller to judge; the minimum of 7 bytes makes
// it readable.
bool IsApix(const uint8_t* cdb, std::size_t cdbLength, uint8_t opcode) {
    if (cdbLength < 7 || cdb[0] != opcode) return false;
    if (!std::equal(kApix.begin(), kApix.end(), cdb + 1)) return false;
    return std::all_of(cdb + 7, cdb + cdbLength, [](uint8_t b) { return b == 0; });
}

// Builds an accepted answer of zeros that starts with head. The shorter of size and length wins,
// and head bytes beyond it are dropped: a length of 1 with head {0x01, 0x02} returns the single
// byte 0x01.
CommandAnswer Answer(std::size_t size, uint32_t length, std::initializer_list<uint8_t> head,
                     bool changed) {
    CommandAnswer answer{true, std::vector<uint8_t>(std::min<std::size_t>(size, length), 0),
                         changed};
    std::size_t i = 0;
    for (uint8_t b : head) {
        if (i < answer.data.size()) answer.data[i] = b;
        ++i;
    }
    return answer;
}

// Families 1 and 2: sub-command 0 reports a pending press as type 1 with its
// value, else the key state as type 2; the run notifications get type 1.
CommandAnswer AnswerApixStatus(SimEnclosure& e, uint8_t subCommand, uint32_t length) {
    if (subCommand == 0x00) {
        // Taking the press clears the latch, so one press is reported once and the next poll falls
        // through to the key state.
        if (const int press = TakePress(e))
            return Answer(kStatusAnswerSize, length, {0x01, static_cast<uint8_t>(press)}, true);
        return Answer(kStatusAnswerSize, length, {0x02, e.keyPresent ? uint8_t{1} : uint8_t{0}},
                      false);
    }
    if (subCommand >= 0x60 && subCommand <= 0x62)
        return Answer(kStatusAnswerSize, length, {0x01, 0x00}, false);
    return {};
}

// Family 7: the status command reports a press as type 1, else type 0; the
// second command reports it as 0xD2 (0xC2 for value 2) with 1 in byte 1.
CommandAnswer AnswerJmStatus(SimEnclosure& e, uint32_t length) {
    if (e.rejectStatus) return {};
    // With pressViaSecond set, the press stays latched here for AnswerJmSecond to report.
    if (!e.pressViaSecond && e.press != 0) {
        const int press = TakePress(e);
        return Answer(kStatusAnswerSize, length, {0x01, static_cast<uint8_t>(press)}, true);
    }
    return Answer(kStatusAnswerSize, length, {0x00, 0x00}, false);
}

CommandAnswer AnswerJmSecond(SimEnclosure& e, uint32_t length) {
    // Byte 1 tells a press from none, since value 1 and an empty latch both give 0xD2: they answer
    // D2 01 and D2 00, while value 2 answers C2 01.
    if (const int press = TakePress(e)) {
        const uint8_t kind = press == 2 ? 0xC2 : 0xD2;
        return Answer(kStatusAnswerSize, length, {kind, 0x01}, true);
    }
    return Answer(kStatusAnswerSize, length, {0xD2, 0x00}, false);
}

}  // namespace

int TakePress(SimEnclosure& enclosure) {
    const int press = enclosure.press;
    enclosure.press = 0;
    return press;
}

// Reading consumes the press: the first read after it gives pressedState, the next one idleState.
int TakeGpioState(SimEnclosure& enclosure) {
    return TakePress(enclosure) ? enclosure.pressedState : enclosure.idleState;
}

CommandAnswer AnswerCommandIn(SimEnclosure* e, const uint8_t* cdb, std::size_t cdbLength,
                              uint32_t length) {
    if (!e || cdbLength != 14) return {};
    switch (e->family) {
        case 1:
        case 2:
            if (IsApix(cdb, cdbLength, 0xF5)) return AnswerApixStatus(*e, cdb[6], length);
            return {};
        case 7:
            if (IsApix(cdb, cdbLength, 0xFF) && cdb[6] == 0x00) return AnswerJmStatus(*e, length);
            if (Matches(cdb, cdbLength, kJmSecond)) return AnswerJmSecond(*e, length);
            return {};
        case 5:
            if (Matches(cdb, cdbLength, kReadButton)) {
                // The latch holds until the WRITE BUFFER acknowledge.
                const uint8_t state = e->press != 0 ? 0x10 : 0x00;
                return Answer(kBufferAnswerSize, length, {0x00, 0x00, 0x00, state}, false);
            }
            if (Matches(cdb, cdbLength, kReadAfterAck))
                return Answer(kBufferAnswerSize, length, {}, false);
            return {};
        default:
            return {};
    }
}

CommandAnswer AnswerCommandOut(SimEnclosure* e, const uint8_t* cdb, std::size_t cdbLength,
                               const uint8_t* data, uint32_t length) {
    if (!e || cdbLength != 12 || e->family != 5) return {};
    if (!Matches(cdb, cdbLength, kAcknowledge)) return {};
    CommandAnswer answer{true, {}, false};
    // The length is compared first, so data is read only when it holds the four bytes. A matching
    // command with another payload, or with no press pending, is still accepted but leaves the
    // latch as it was.
    if (length == kAckData.size() && std::memcmp(data, kAckData.data(), kAckData.size()) == 0 &&
        e->press != 0) {
        TakePress(*e);
        answer.stateChanged = true;
    }
    return answer;
}

}  // namespace pv::sim
