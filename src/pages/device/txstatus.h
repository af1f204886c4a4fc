// The transmitter's status word (CVorlantaApp::m_TxStatusFlags) as the pages read it: the
// transmitter page's modulation readout, highlights, partner group and Bluetooth module
// state, and the RF-usage page's scan mode.
//
// Before any status value has arrived the word holds the measurement table's no-value
// pattern: bits 8-31 all set (0xFFFFFFFF, or 0xFFFFFFxx once a scan-mode byte came alone),
// and bits 0-7 0xFF without a scan-mode byte. An unknown state highlights nothing, counts
// the module and the partner transmitter absent and the scan mode off.
#pragma once

#include <cstdint>

constexpr uint32_t kTxStatusUnknown = 0xFFFFFFFF;

// Phrases of the modulation readout.
constexpr uint32_t kPhraseModulationUnknown = 60217;
constexpr uint32_t kPhraseModulationInactive = 60218;

struct ModulationItem {
    uint8_t Code;
    uint32_t Phrase;
};
// The modulation list in the order the page lists it.
extern const ModulationItem kModulations[8];
constexpr int kModulationCount = 8;

// The phrase of a modulation code; 60217 for a code not in the list.
uint32_t ModulationPhrase(uint8_t code);

struct TxStatus {
    bool Known = false;         // a status value has arrived
    bool ScanModeKnown = false; // a scan-mode byte has arrived
    uint8_t ModulationCode = 0; // bits 29, 30, 31, 27 as 1, 2, 4, 8
    bool ModulationActive = false;     // bit 5
    uint32_t ModulationText = 0;       // phrase of the modulation readout
    bool HighlightModulation = false;  // bit 5 clear
    bool HighlightAccu = false;        // bit 6
    bool HighlightLqi = false;         // bit 13
    bool HighlightTemp = false;        // bit 14
    bool PartnerAvailable = false;     // bit 19
    bool ModulePresent = false;        // bit 20
    bool ScanMode = false;             // bit 0
};

TxStatus DecodeTxStatus(uint32_t word);

// The word after one live-value update: the status value replaces it whole, the scan-mode
// byte its bits 0-7; an absent value counts as its no-value pattern.
uint32_t MergeTxStatus(bool statusPresent, uint32_t status, bool scanPresent, uint8_t scan);
