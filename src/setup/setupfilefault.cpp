/*
 * Builds and words the faults that stop a model or MUX board file from being used.
 * TokenRecordFault turns a token record that ReadFileTokenRecord refused into a RecordCrc,
 * RecordCut or RecordLength fault, using the line's byte count and the record's Length word.
 * SetupFileReasonText then picks a phrase by id through the caller's phrase function and fills in
 * the line, the byte counts or the type name.
 */
#include "setup/setupfilefault.h"

#include <cstring>

#include "platform/bytes.h"
#include "platform/format.h"
#include "platform/systemerror.h"
#include "setup/tokens.h"

namespace {
constexpr int kPhraseNoBoardType = 20170;
constexpr int kPhraseUnknownType = 20171;
constexpr int kPhraseRecordCut = 20172;
constexpr int kPhraseRecordLength = 20173;
constexpr int kPhraseRecordCrc = 20174;
constexpr int kPhraseBadLine = 20175;
constexpr int kPhraseNoRxType = 20176;
constexpr int kPhraseNoTxType = 20177;
}  // namespace

SetupFileFault TokenRecordFault(const uint8_t* slot, size_t n, bool badCrc, size_t line) {
    SetupFileFault fault;
    fault.line = line;
    fault.have = n;
    if (badCrc) {
        fault.reason = SetupFileReason::RecordCrc;
        return fault;
    }
    // Fewer than 6 bytes hold no Length word, so the length is taken as the header size: with n =
    // 4 the length is 8, it fits, and 8 > 4 gives RecordCut, 4 of 8.
    const size_t length = n >= 6 ? GetU16LE(slot + 4) : kTokenHeaderSize;
    fault.need = length;
    const bool lengthFits = length >= kTokenHeaderSize && length <= kTokenSlotSize;
    // A Length within 8..136 that runs past the bytes present is a cut record; anything else is a
    // bad length, such as 200, or 40 on a 60-byte line whose token needs more.
    fault.reason = lengthFits && length > n ? SetupFileReason::RecordCut : SetupFileReason::RecordLength;
    return fault;
}

std::string SetupFileReasonText(const SetupFileFault& fault, const std::function<std::string(int)>& phrase) {
    const auto line = static_cast<unsigned>(fault.line);
    switch (fault.reason) {
    case SetupFileReason::None: return {};
    case SetupFileReason::System: return SystemErrorText(fault.systemError, phrase);
    case SetupFileReason::NoBoardType: return phrase(kPhraseNoBoardType);
    case SetupFileReason::NoRxType: return phrase(kPhraseNoRxType);
    case SetupFileReason::NoTxType: return phrase(kPhraseNoTxType);
    case SetupFileReason::UnknownType:
    // Both type faults share one phrase, filled with the type name the file gives.
    case SetupFileReason::TypeDiffers: return Format(phrase(kPhraseUnknownType), fault.name);
    case SetupFileReason::RecordCut:
        return Format(phrase(kPhraseRecordCut), line, static_cast<unsigned>(fault.have), static_cast<unsigned>(fault.need));
    case SetupFileReason::RecordLength:
        return Format(phrase(kPhraseRecordLength), line, static_cast<unsigned>(fault.need));
    case SetupFileReason::RecordCrc: return Format(phrase(kPhraseRecordCrc), line);
    case SetupFileReason::BadLine: return Format(phrase(kPhraseBadLine), line);
    }
    return {};
}
