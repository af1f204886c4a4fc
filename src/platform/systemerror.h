// The system's reason for a failed file operation, in the user's language: the common
// error numbers have phrases of their own, any other gives the system's English text.
#pragma once

#include <functional>
#include <string>

std::string SystemErrorText(int error, const std::function<std::string(int)>& phrase);
