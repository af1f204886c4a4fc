// Where core code posts window messages. The GUI implements it with its own events; tests
// record what arrives.
#pragma once

#include <cstdint>

class NotifySink {
public:
    virtual ~NotifySink() = default;
    // Called from any thread. Must queue and return: it may not block on the GUI thread or
    // call back into the object that posts.
    virtual void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};
