// The servo matrix: which receiver input (16 channels and a fixed value) drives which output
// (30 servos, the gyro inputs, the failsafe channel and the failsafe types). It has no storage
// of its own: every assignment lives in the application's working receiver image. It also
// gives the display names of outputs and inputs used across the program.
#pragma once

#include <cstdint>
#include <string>

class CVorlantaApp;

enum MatrixCellState : uint32_t {
    CELL_FREE = 0,
    CELL_BLOCKED = 1,
    CELL_ASSIGNED = 2,
    CELL_UNAVAILABLE = 3,
};

constexpr int kMatrixInputs = 17;   // channels 1..16 and the fixed value
constexpr int kMatrixOutputs = 40;  // servos, gyro inputs A and B, failsafe channel, failsafe type
constexpr int kFixedValueInput = 16;
constexpr int kFailsafeChannelOutput = 38;
constexpr int kFailsafeTypeOutput = 39;

// Buttons of the servo matrix page whose enabled state the model decides.
enum ServoMatrixButton { BTN_RESET, BTN_SERVO_COPY, BTN_SERVO_VOLTAGES, BTN_GYRO_SETTINGS, BTN_SUM_SIGNAL, kMatrixButtons };
constexpr int kMatrixButtonIds[kMatrixButtons] = {1045, 1066, 1067, 1068, 1069};

class ServoMatrixModel {
public:
    explicit ServoMatrixModel(CVorlantaApp& app) : m_app(app) {}

    std::string GetServoName(int output, bool bLong, bool bUseUserName) const;
    std::string GetChannelName(int input, bool bLong, bool bUseUserName) const;
    bool IsOutputAvailable(int output) const;
    bool IsInputAvailable(int input) const;
    static bool IsValidOutputColumn(int column);
    static bool IsValidInputRow(int row);

    void ComputeCellStates();
    int FindInputSlot(int servo, int channel) const;
    int FindFreeInputSlot(int servo) const;
    int AssignInput(int servo, int channel);
    int RemoveInput(int servo, int channel);
    void RaiseCell(int input, int output, uint32_t state);
    void SetColumnState(int output, uint32_t state, bool raiseOnly);
    void SetRowState(int input, uint32_t state, bool raiseOnly);

    // A left click on a cell, by its current state; true when the image changed (the page
    // then runs the receiver and transmitter change notifications).
    bool ClickCell(int input, int output);
    static uint8_t NextFailsafeType(uint8_t value);
    // The phrase that names a channel's failsafe type (bits 0x60 of its byte): 0x00 the
    // failsafe position, 0x20 hold, 0x40 off; 0 for 0x60, which names no type.
    static int FailsafeTypePhrase(uint8_t value);
    void ResetAssignments();

    void SetName(bool isChannel, int index, const std::u16string& text, uint32_t textColour, uint32_t backgroundColour);
    void ResetNames();

    // Counts from the receiver type, clamped to what the image's records hold.
    int SlotsPerServo() const;     // at most 5
    int GyroLinksPerServo() const; // at most 2
    int TypeServos() const;        // at most 30
    int ActiveServos() const;      // effective outputs, at most 30
    bool IsActive() const;

    uint32_t m_CellState[kMatrixInputs][kMatrixOutputs] = {};
    bool m_ButtonEnabled[kMatrixButtons] = {};

private:
    std::string Phrase(int id) const;
    std::string DefaultServoName(int output, bool bLong) const;
    std::string DefaultChannelName(int input) const;
    void ClearGyroLinks(int servo);

    CVorlantaApp& m_app;
};
