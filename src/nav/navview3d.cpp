#include "nav/navview3d.h"

CNavView3d::CNavView3d(QWidget* parent) : CTabDialog(IDD, parent) {}

CNavView3d::~CNavView3d() = default;

void CNavView3d::LoadLayout() {}

void CNavView3d::UpdateLanguageData() {}

void CNavView3d::SelectSample(uint32_t) {}

void CNavView3d::SetCursorSample(int32_t) {}

void CNavView3d::RenderScene() {}

void CNavView3d::LayoutSamples() {}

void CNavView3d::UpdateElementRange() {}
