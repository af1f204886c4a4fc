// The gyro settings dialog: the control parameters of the heading-lock gyros.
// A member of the servo matrix page, opened modally by one of its buttons.
#pragma once

#include <cstdint>

#include "pages/servo/servosetupdialog.h"
#include "setup/setupdata.h"

class CGyrosetting : public CServoSetupDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 214;
    static constexpr int kRows = 16;
    // The controls of gyros 2, 3 and 4, row by row: frame, presets, the Kp, Ki, Kd labels, the
    // 0 % label and gains, the 100 % label and gains, the acceleration label, text and slider.
    static constexpr int kIds[kRows][3] = {
        {1072, 1073, 1074}, {1068, 1069, 1070}, {1344, 1357, 1370}, {1345, 1358, 1371},
        {1346, 1359, 1372}, {1347, 1361, 1374}, {1349, 1362, 1375}, {1351, 1364, 1377},
        {1353, 1366, 1379}, {1348, 1360, 1373}, {1350, 1363, 1376}, {1352, 1365, 1378},
        {1354, 1367, 1380}, {1355, 1368, 1381}, {1290, 1292, 1294}, {1121, 1123, 1125},
    };
    enum Row { ROW_FRAME = 0, ROW_PRESETS = 1, ROW_VALUE = 14, ROW_SLIDER = 15 };
    // Ours: per gyro, the note of gains the receiver holds beyond the limits.
    static constexpr int kNoteIds[3] = {1382, 1383, 1384};
    // The six gain edits' rows, in the order of ServoSetup::GainField.
    static constexpr int kGainRows[6] = {6, 7, 8, 10, 11, 12};

    explicit CGyrosetting(QWidget* parent = nullptr);
    ~CGyrosetting() override;

    void UpdateControls();
    // The notes of gains held beyond the limits, for the gyros that show their gains.
    void UpdateNotes();
    void OnPresetChosen(int gyro);
    void OnSliderCommit(int gyro, int position);
    void OnGainEditDone();
    bool IsGyroEnabled(int gyro) const;
    // The records of gyros 2, 3 and 4 as the dialog shows them.
    const GyroSettings& Settings(int gyro) const { return m_Records[gyro]; }

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // Edited here and taken into the image at OK: until then the image may be read anew from
    // the receiver, and the choices must outlive that. Their gains are reached through int
    // pointers.
    alignas(int32_t) GyroSettings m_Records[3]{};
    // What the user set, per gyro: the six gains (bits 0-5, in the order of GainField) and the
    // acceleration gain (bit 6). Only these reach the image: a gain shown clamped into the
    // limits stays as the receiver holds it until the user changes it.
    static constexpr unsigned kAccGainBit = 1u << 6;
    static constexpr unsigned kAllFields = (1u << 7) - 1;
    unsigned m_Touched[3]{};
};
