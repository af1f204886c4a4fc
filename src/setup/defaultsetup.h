// The default setup image that every image in the system starts from, the default dynamic
// data and the servo-curve presets.
#pragma once

#include "setup/setupdata.h"

// The default image, built once on first use. Curve slots are all zero in it.
const SetupData& DefSetupdata();

// The default dynamic data block.
const DynamicData& DefaultDynamicData();

// Curve presets: points and mask.
extern const ServoCurve DefServoCurve;  // -1024 + 64 * i, mask 0
extern const ServoCurve DefSyncCurve;   // all 0, mask 0
extern const ServoCurve DefSensCurve;   // -2048 + 128 * i, mask 0
extern const ServoCurve DefHLCurve;     // heading-lock curve with its own mask

// Puts the same curve into all 256 slots of an image.
void FillAllCurves(SetupData& image, const ServoCurve& curve);
