/*
 * Turns the transmitter status word into the flags the pages show, and folds each live-value
 * update into that word. DecodeTxStatus reads a word that MergeTxStatus built, and both treat
 * all-ones bytes as "no value".
 */
#include "pages/device/txstatus.h"

const ModulationItem kModulations[8] = {
    {0, 60216}, {1, 60211}, {8, 60221}, {2, 60212}, {3, 60213}, {6, 60219}, {5, 60215}, {7, 60220},
};

uint32_t ModulationPhrase(uint8_t code) {
    for (const ModulationItem& item : kModulations) {
        if (item.Code == code) return item.Phrase;
    }
    return kPhraseModulationUnknown;
}

TxStatus DecodeTxStatus(uint32_t word) {
    TxStatus s;
    // Only bits 8-31 decide this, so 0xFFFFFF01 is unknown while its scan mode still reads on.
    s.Known = (word >> 8) != 0xFFFFFF;
    s.ScanModeKnown = (word & 0xFF) != 0xFF;
    s.ScanMode = s.ScanModeKnown && (word & 0x01) != 0;
    if (!s.Known) {
        s.ModulationText = kPhraseModulationUnknown;
        return s;
    }
    auto bit = [word](int n) { return (word >> n) & 1u; };
    // The code takes bits 29, 30, 31 and 27 as weights 1, 2, 4 and 8. With bits 29 and 27 set the
    // code is 9, which is not in the list, so the readout gets 60217.
    s.ModulationCode = static_cast<uint8_t>(bit(29) | bit(30) << 1 | bit(31) << 2 | bit(27) << 3);
    s.ModulationActive = bit(5) != 0;
    s.ModulationText = s.ModulationActive ? ModulationPhrase(s.ModulationCode) : kPhraseModulationInactive;
    s.HighlightModulation = !s.ModulationActive;
    s.HighlightAccu = bit(6) != 0;
    s.HighlightLqi = bit(13) != 0;
    s.HighlightTemp = bit(14) != 0;
    s.PartnerAvailable = bit(19) != 0;
    s.ModulePresent = bit(20) != 0;
    return s;
}

// With the status absent and the scan byte 0x01, the result is 0xFFFFFF01. The status keeps its
// upper 24 bits, and the scan byte always owns the low byte.
uint32_t MergeTxStatus(bool statusPresent, uint32_t status, bool scanPresent, uint8_t scan) {
    const uint32_t word = statusPresent ? status : kTxStatusUnknown;
    return (word & 0xFFFFFF00u) | (scanPresent ? scan : 0xFFu);
}
