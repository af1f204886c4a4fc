// The settings dialogs of two exports: CSV (row interval, separator, units) and IGC (pilot,
// glider, time zone, class). They edit a copy of the settings; the caller reads and writes
// the profile.
#pragma once

#include "nav/navexport.h"
#include "platform/gui/dialogbase.h"

constexpr int IDC_CSV_MAX64K = 1106;
constexpr int IDC_CSV_ONLY_GPS = 1107;
constexpr int IDC_CSV_UNITS = 1108;
constexpr int IDC_CSV_INTERVAL_LABEL = 1283;
constexpr int IDC_CSV_INTERVAL = 1067;
constexpr int IDC_CSV_SEPARATOR_LABEL = 1341;
constexpr int IDC_CSV_SEPARATOR = 1342;

constexpr int IDC_OLC_PILOT = 1331;
constexpr int IDC_OLC_MODELTYPE = 1332;
constexpr int IDC_OLC_TIMEZONE = 1333;
constexpr int IDC_OLC_MODEL = 1334;
constexpr int IDC_OLC_CLASS = 1335;
constexpr int IDC_OLC_CLASS_LABEL = 1336;
constexpr int IDC_OLC_TIMEZONE_LABEL = 1337;
constexpr int IDC_OLC_MODEL_LABEL = 1338;
constexpr int IDC_OLC_MODELTYPE_LABEL = 1339;
constexpr int IDC_OLC_PILOT_LABEL = 1340;

class CSVSettings : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = 196;
    explicit CSVSettings(QWidget* parent = nullptr);

    CsvExportSettings m_Settings;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
};

class COLCSettings : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = 213;
    explicit COLCSettings(QWidget* parent = nullptr);

    IgcExportSettings m_Settings;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
};
