// The USB ids by which the links find their devices, and the environment variables that
// name a port directly (devices behind other adapters, pseudo-terminals in tests).
#pragma once

#include <cstdint>

constexpr uint32_t LINK_USB_VID = 0x1209;
constexpr uint32_t LINK_USB_PID = 0x7A10;  // USB interface of the transmitter/receiver link
constexpr uint32_t MUX_USB_PID = 0x7A11;   // MUX telemetry boards

constexpr const char* LINK_PORT_ENV = "VORLANTA_PORT";
constexpr const char* MUX_PORT_ENV = "VORLANTA_MUX_PORT";
