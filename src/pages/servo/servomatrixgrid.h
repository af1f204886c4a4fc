// The servo matrix grid without a display: where each header and cell lies, which cell a
// point hits, how each cell and header looks and what its tooltip and status text say.
// The page draws and forwards; everything it decides lives here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CVorlantaApp;
class ServoMatrixModel;

// The eight geometry options in pixels, read from "servomatrix_horizontal_*" and
// "servomatrix_vertical_*". Each enters sums of some forty terms and the cell-size loop,
// so values are kept to 0..kMatrixGeometryMax.
struct MatrixGeometry {
    int32_t Oh = 0, Th = 0, Eh = 0, Dh = 0;  // horizontal offset, text, ext, dist
    int32_t Ov = 0, Tv = 0, Ev = 0, Dv = 0;  // vertical offset, text, ext, dist
};
constexpr int32_t kMatrixGeometryMax = 1000;
// The option keys in the order of MatrixGeometry's fields.
extern const char* const kMatrixGeometryKeys[8];
int32_t* MatrixGeometryField(MatrixGeometry& geometry, int index);
int32_t ClampMatrixGeometry(int64_t value);

struct MatrixSpan {
    int pos = 0, size = 0;
};
// Column −1 (the input headers) and outputs 0..39; W is the cell width.
MatrixSpan MatrixColumn(const MatrixGeometry& g, int W, int column);
// Row −1 (the output headers) and inputs 0..16; H is the cell height.
MatrixSpan MatrixRow(const MatrixGeometry& g, int H, int row);
// The square cell size that fits the grid's client area: at least 1.
int MatrixCellSize(const MatrixGeometry& g, int clientWidth, int clientHeight);
// The first column of −1..39 and the first row of −1..16 that hold the point; false when
// either is missing. −1 is a header.
bool MatrixHitTest(const MatrixGeometry& g, int W, int H, int x, int y, int& column, int& row);

// Indices into CVorlantaApp::m_ServoMatrixColors.
enum MatrixColour {
    MC_FREE, MC_MASTER, MC_SLAVE, MC_PROHIBITED, MC_DISABLED, MC_MULTISWITCH,
    MC_SUMOUTSERVO, MC_SUMSERVO, MC_TEXT, MC_TEXT_BGND, kMatrixColours
};

struct MatrixLook {
    uint32_t fill = 0;        // 0x00BBGGRR
    uint32_t textColour = 0;  // 0x00BBGGRR
    std::string text;         // empty: nothing drawn
};

// Looks of headers and cells; face is the dialog face colour (for unavailable headers).
// The model's cell states must be current.
MatrixLook MatrixInputHeaderLook(const ServoMatrixModel& model, const CVorlantaApp& app, int input, uint32_t face);
MatrixLook MatrixOutputHeaderLook(const ServoMatrixModel& model, const CVorlantaApp& app, int output, uint32_t face);
MatrixLook MatrixCellLook(const ServoMatrixModel& model, const CVorlantaApp& app, int input, int output);

// A sum-signal frame behind a servo column.
struct MatrixFrame {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    uint32_t colour = 0;
};
// The frames while the matrix is active and the sum signal on: the output servo's column and
// the servo columns after it, only servo columns below the model's clamped servo count.
std::vector<MatrixFrame> MatrixSumFrames(const ServoMatrixModel& model, const CVorlantaApp& app,
                                         const MatrixGeometry& g, int W, int H);

// The tooltip of a cell: its phrase (0: no tooltip), its numbers and then the phrases of the
// names it takes (the failsafe type cell: the channel's type and the one a click sets; 0 for
// a type without a name).
struct MatrixTip {
    int phrase = 0;
    std::vector<int> numbers;
    std::vector<int> names;
};
MatrixTip MatrixCellTip(const ServoMatrixModel& model, const CVorlantaApp& app, int input, int output);
std::string FormatMatrixTip(const MatrixTip& tip, const CVorlantaApp& app);
// The status-bar text of a hovered cell: the input and the output with their long names, and
// on a failsafe type cell the channel's type.
std::string MatrixStatusText(const ServoMatrixModel& model, const CVorlantaApp& app, int input, int output);
