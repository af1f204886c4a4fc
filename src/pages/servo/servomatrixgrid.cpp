/*
 * Computes the matrix's geometry, hit tests and looks as plain functions of a geometry, a cell
 * size, the model and the app. Column -1 is the header, columns 0 to 29 are evenly spaced, and
 * columns 30 to 39 are placed after column 29 by a table of gap counts. Row -1 is the header, rows
 * 0 to 15 are evenly spaced, and row 16 sits one ext gap below them. The cell size is found by
 * growing it until the layout no longer fits the client area, and hit tests scan the same spans.
 * Looks, tips, frames and status text read the receiver setup image and the model's cell states,
 * which ComputeCellStates must have filled before.
 */
#include "pages/servo/servomatrixgrid.h"

#include <algorithm>

#include "app/vorlantaapp.h"
#include "pages/servo/servomatrixmodel.h"
#include "platform/format.h"
#include "platform/utf.h"

// Listed in the order MatrixGeometryField numbers the fields: horizontal offset, text, ext and
// dist, then the same four vertically.
const char* const kMatrixGeometryKeys[8] = {
    "servomatrix_horizontal_offset", "servomatrix_horizontal_text", "servomatrix_horizontal_ext",
    "servomatrix_horizontal_dist",   "servomatrix_vertical_offset", "servomatrix_vertical_text",
    "servomatrix_vertical_ext",      "servomatrix_vertical_dist",
};

// An index outside 0 to 7 gives null.
int32_t* MatrixGeometryField(MatrixGeometry& g, int index) {
    int32_t* fields[8] = {&g.Oh, &g.Th, &g.Eh, &g.Dh, &g.Ov, &g.Tv, &g.Ev, &g.Dv};
    return index >= 0 && index < 8 ? fields[index] : nullptr;
}

// Takes a 64-bit value, so out-of-range option values clamp instead of wrapping: -5 gives 0.
int32_t ClampMatrixGeometry(int64_t value) { return int32_t(std::clamp<int64_t>(value, 0, kMatrixGeometryMax)); }

namespace {

// Outputs 30..39 after servo 30: how many ext gaps and dist gaps lie before each, so that
// the gyro inputs appear as 2A 2B 3A 3B 4A 4B, then 0A 1A, then the two failsafe columns.
struct Gaps {
    int ext, dist;
};
// Column 32 ({1, 0}) lies one ext step (W + Eh) after column 29. Column 30 ({2, 5}) lies 2(W + Eh)
// + 5(W + Dh) after it.
constexpr Gaps kRightGaps[10] = {{2, 5}, {2, 6}, {1, 0}, {1, 2}, {1, 4}, {1, 1}, {1, 3}, {1, 5}, {3, 6}, {3, 7}};

uint32_t Colour(const CVorlantaApp& app, MatrixColour c) { return app.m_ServoMatrixColors[c]; }

// The first character of a text, whole even when it takes several bytes.
std::string FirstCharacter(const std::string& text) {
    const std::u16string wide = Utf8ToUtf16(text);
    if (wide.empty()) return std::string();
    // A leading high surrogate (0xD800 to 0xDBFF) takes its following unit too, so a character
    // outside the basic plane is not split.
    const size_t units = (wide[0] >= 0xD800 && wide[0] < 0xDC00 && wide.size() > 1) ? 2 : 1;
    return Utf16ToUtf8(wide.substr(0, units));
}

}  // namespace

MatrixSpan MatrixColumn(const MatrixGeometry& g, int W, int column) {
    // With Oh = 2, Th = 40, Eh = 4, Dh = 1 and W = 10, column 0 starts at 46 and column 3 at 46 +
    // 3 * 11 = 79.
    if (column == -1) return {g.Oh, g.Th};
    if (column >= 0 && column < 30) return {g.Oh + g.Th + g.Eh + column * (W + g.Dh), W};
    if (column >= 30 && column < 40) {
        const int last = MatrixColumn(g, W, 29).pos;
        const Gaps gaps = kRightGaps[column - 30];
        return {last + gaps.ext * (W + g.Eh) + gaps.dist * (W + g.Dh), W};
    }
    // Any other column gives an empty span, which no point lies inside.
    return {};
}

MatrixSpan MatrixRow(const MatrixGeometry& g, int H, int row) {
    if (row == -1) return {g.Ov, g.Tv};
    if (row >= 0 && row < 16) return {g.Ov + g.Tv + g.Ev + row * (H + g.Dv), H};
    // Only one row follows the ext gap below row 15.
    if (row == 16) return {MatrixRow(g, H, 15).pos + H + g.Ev, H};
    return {};
}

int MatrixCellSize(const MatrixGeometry& g, int clientWidth, int clientHeight) {
    // Each loop stops at the first size whose last column or row, plus a right or bottom margin
    // equal to the offset, reaches the client edge. The size before it is the largest that fits,
    // and the minimum keeps the cells square. Even a client too small for any cell gives 1.
    int W = 2, H = 2;
    while (MatrixColumn(g, W, 39).pos + g.Oh + W < clientWidth) ++W;
    while (MatrixRow(g, H, 16).pos + g.Ov + H < clientHeight) ++H;
    return std::min(W, H) - 1;
}

bool MatrixHitTest(const MatrixGeometry& g, int W, int H, int x, int y, int& column, int& row) {
    auto inside = [](MatrixSpan s, int v) { return v >= s.pos && v < s.pos + s.size; };
    // -2 marks a missed axis. The header span is tried first and the first span that holds the
    // point wins. On false, the missed coordinate stays -2.
    column = row = -2;
    for (int c = -1; c < 40 && column == -2; ++c) {
        if (inside(MatrixColumn(g, W, c), x)) column = c;
    }
    for (int r = -1; r < 17 && row == -2; ++r) {
        if (inside(MatrixRow(g, H, r), y)) row = r;
    }
    return column != -2 && row != -2;
}

MatrixLook MatrixInputHeaderLook(const ServoMatrixModel& model, const CVorlantaApp& app, int input, uint32_t face) {
    // Unavailable inputs keep the face fill and the plain text colour. Available channels take
    // their label's colours, and the inputs after the 16 channels the free colour.
    MatrixLook look{face, Colour(app, MC_TEXT), model.GetChannelName(input, false, true)};
    if (!model.IsInputAvailable(input)) return look;
    if (input < 16) {
        const LabelRecord label = app.m_RxSetupData.Channelname[input];
        look.fill = label.Backgroundcolor;
        look.textColour = label.Textcolor;
    } else {
        look.fill = Colour(app, MC_FREE);
    }
    return look;
}

MatrixLook MatrixOutputHeaderLook(const ServoMatrixModel& model, const CVorlantaApp& app, int output, uint32_t face) {
    MatrixLook look{face, Colour(app, MC_TEXT), model.GetServoName(output, false, true)};
    if (!model.IsOutputAvailable(output)) return look;
    if (output < 30) {
        const LabelRecord label = app.m_RxSetupData.Servoname[output];
        look.fill = label.Backgroundcolor;
        look.textColour = label.Textcolor;
    } else {
        look.fill = Colour(app, MC_FREE);
    }
    return look;
}

MatrixLook MatrixCellLook(const ServoMatrixModel& model, const CVorlantaApp& app, int input, int output) {
    // Out-of-range cells, an inactive model and unknown states keep the disabled fill without
    // text.
    MatrixLook look{Colour(app, MC_DISABLED), Colour(app, MC_TEXT), {}};
    if (input < 0 || input >= kMatrixInputs || output < 0 || output >= kMatrixOutputs || !model.IsActive())
        return look;
    switch (model.m_CellState[input][output]) {
        case CELL_FREE: look.fill = Colour(app, MC_FREE); return look;
        case CELL_BLOCKED: look.fill = Colour(app, MC_PROHIBITED); return look;
        case CELL_ASSIGNED: break;
        default: return look;
    }
    look.fill = Colour(app, MC_MASTER);
    const SetupData& d = app.m_RxSetupData;
    if (output < 30 && input < 16) {
        const uint8_t flags = d.ServoConfig[output].Flags;
        // Groups 0x40 to 0x49 map to consecutive phrases; others show "?". Flags 0xC3 give group
        // 0x43, phrase 50064, and since bit 0x80 is set the master fill with that text.
        const int group = flags & 0x4F;
        const std::string groupText = group >= 0x40 && group <= 0x49 ? app.Phrase(50061 + (group - 0x40)) : "?";
        const int slot = model.FindInputSlot(output, input);
        // A multiswitch entry for this input overrides the group look. Its phrase depends on
        // whether Byte1 is zero and Byte2 is 0xFF, and Byte2 + 1 is the number shown.
        if (slot >= 0 && d.MSServoConfig[output].Entry[slot].Kind != 0xFF) {
            const MSServoEntry entry = d.MSServoConfig[output].Entry[slot];
            const int phrase = (entry.Byte1 == 0 ? 50596 : 50597) + (entry.Byte2 != 0xFF ? 2 : 0);
            look.fill = Colour(app, MC_MULTISWITCH);
            look.text = Format(app.Phrase(phrase), entry.Byte2 + 1);
        } else if (group == 0) {
            // no group: plain master colour
        } else if (flags & 0x80) {
            look.text = groupText;
        } else if (!(flags & 0x10)) {
            look.fill = Colour(app, MC_SLAVE);
            look.text = groupText;
        } else {
            look.fill = Colour(app, MC_TEXT);
            look.textColour = Colour(app, MC_SLAVE);
            look.text = groupText;
        }
    } else if (output == kFailsafeTypeOutput && input < 16) {
        // The failsafe type column shows only the first character of the type's name, to fit a
        // cell.
        if (const int phrase = ServoMatrixModel::FailsafeTypePhrase(d.FailSafeType[input]))
            look.text = FirstCharacter(app.Phrase(phrase));
    }
    return look;
}

std::vector<MatrixFrame> MatrixSumFrames(const ServoMatrixModel& model, const CVorlantaApp& app,
                                         const MatrixGeometry& g, int W, int H) {
    std::vector<MatrixFrame> frames;
    const SumServoConfigRecord& sum = app.m_RxSetupData.SumServoConfig;
    // Frames come only with an active model, an enabled sum signal and an output servo below the
    // active count.
    if (!model.IsActive() || !sum.Enabled) return frames;
    const int servos = model.ActiveServos();
    const MatrixSpan top = MatrixRow(g, H, -1), bottom = MatrixRow(g, H, 16);
    auto frame = [&](int column, int widen, MatrixColour colour) {
        const MatrixSpan x = MatrixColumn(g, W, column);
        frames.push_back({x.pos - 1, top.pos - widen, x.pos + x.size + 1, bottom.pos + bottom.size + widen,
                          Colour(app, colour)});
    };
    const int out = sum.OutputServo;
    if (out >= servos) return frames;
    // The output servo's frame reaches 4 pixels beyond the header row's top and row 16's bottom.
    // Each following active servo is framed 2 pixels beyond them.
    frame(out, 4, MC_SUMOUTSERVO);
    for (int s = out + 1; s < servos; ++s) frame(s, 2, MC_SUMSERVO);
    return frames;
}

MatrixTip MatrixCellTip(const ServoMatrixModel& model, const CVorlantaApp& app, int input, int output) {
    MatrixTip tip;
    // An empty tip (phrase 0) covers out-of-range cells, an inactive model and states other than
    // free or assigned.
    if (!model.IsActive() || input < 0 || input >= kMatrixInputs || output < 0 || output >= kMatrixOutputs) return tip;
    const uint32_t state = model.m_CellState[input][output];
    if (state != CELL_FREE && state != CELL_ASSIGNED) return tip;
    const bool assigned = state == CELL_ASSIGNED, channel = input < 16;
    const int r = input + 1;
    if (output < 30) {
        // Assigned and free have their own base phrases; inputs past the channels take the next
        // phrase with no row number. Assigned output 4 on input 2 gives 50101 with {5, 3}.
        tip.phrase = (assigned ? 50101 : 50103) + (channel ? 0 : 1);
        tip.numbers = channel ? std::vector<int>{output + 1, r} : std::vector<int>{output + 1};
    } else if (output < 35) {
        const int n = output - 29;
        tip.phrase = (assigned ? 50111 : 50113) + (channel ? 0 : 1);
        tip.numbers = channel ? std::vector<int>{n, r} : std::vector<int>{n};
    } else if (output < 38) {
        if (!channel) return tip;
        tip.phrase = assigned ? 50121 : 50123;
        // Outputs 35 to 37 are numbered 3 to 5, for channels only.
        tip.numbers = {output - 32, r};
    } else if (output == kFailsafeChannelOutput) {
        if (!channel) return tip;
        tip.phrase = assigned ? 50131 : 50133;
        tip.numbers = {r};
    } else if (assigned && channel) {
        const uint8_t type = app.m_RxSetupData.FailSafeType[input];
        tip.phrase = 50141;
        tip.numbers = {r};
        tip.names = {ServoMatrixModel::FailsafeTypePhrase(type),
                     ServoMatrixModel::FailsafeTypePhrase(ServoMatrixModel::NextFailsafeType(type))};
    }
    return tip;
}

std::string FormatMatrixTip(const MatrixTip& tip, const CVorlantaApp& app) {
    // No phrase gives an empty string, which OnMouseMove treats as no tip.
    if (tip.phrase == 0) return std::string();
    const std::string format = app.Phrase(tip.phrase);
    const std::vector<int>& n = tip.numbers;
    // A type that has no name (bits 0x60 both set) shows as the unknown group does.
    auto name = [&app](int phrase) { return phrase ? app.Phrase(phrase) : std::string("?"); };
    // The argument shape picks the Format overload; any other shape returns the phrase
    // unformatted.
    if (n.size() == 1 && tip.names.size() == 2) return Format(format, n[0], name(tip.names[0]), name(tip.names[1]));
    if (n.size() == 1) return Format(format, n[0]);
    if (n.size() == 2) return Format(format, n[0], n[1]);
    return format;
}

std::string MatrixStatusText(const ServoMatrixModel& model, const CVorlantaApp& app, int input, int output) {
    // Built for every hovered cell, even with an inactive model, from the long user names of
    // channel and servo.
    std::string text = Format("%s: %s, ", app.Phrase(50030), model.GetChannelName(input, true, true)) +
                       Format("%s: %s", app.Phrase(50031), model.GetServoName(output, true, true));
    // A channel's failsafe type cell also says which type the channel has.
    if (output == kFailsafeTypeOutput && input >= 0 && input < 16 && model.IsActive() &&
        model.m_CellState[input][output] == CELL_ASSIGNED)
        if (const int phrase = ServoMatrixModel::FailsafeTypePhrase(app.m_RxSetupData.FailSafeType[input]))
            text += Format(" (%s)", app.Phrase(phrase));
    return text;
}
