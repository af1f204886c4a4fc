// Window message numbers that core code posts through a NotifySink and the GUI dispatches.
#pragma once

#include <cstdint>

constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_ASYNC_DATA = WM_USER + 2;      // wParam: a queued record's code or 0; lParam 0
constexpr uint32_t WM_COMM_STATE = WM_USER + 4;      // wParam: connect state or frame traffic; lParam: link state or 0
constexpr uint32_t WM_COMM_EVENT = WM_USER + 5;      // wParam: event code; lParam: block mask or firmware limit
constexpr uint32_t WM_COMM_PROGRESS = WM_USER + 6;   // wParam: percent; lParam 0
constexpr uint32_t WM_VALUES_UPDATED = WM_USER + 7;  // live values changed
