// Small look-ups on an X connection for the programs that watch the program's window.
#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

// The atom of name, or 0.
inline xcb_atom_t XcbAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

// The process that owns window by its _NET_WM_PID property (pidAtom), or 0.
inline pid_t XcbWindowPid(xcb_connection_t* c, xcb_window_t window, xcb_atom_t pidAtom) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    pid_t owner = 0;
    if (reply && xcb_get_property_value_length(reply) == 4)
        owner = static_cast<pid_t>(*static_cast<uint32_t*>(xcb_get_property_value(reply)));
    std::free(reply);
    return owner;
}

// Sends window a WM_PROTOCOLS message (protocols) of protocol with two arguments, as a
// window manager does.
inline void XcbSendProtocol(xcb_connection_t* c, xcb_window_t window, xcb_atom_t protocols, xcb_atom_t protocol,
                            uint32_t first, uint32_t second) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols;
    event.data.data32[0] = protocol;
    event.data.data32[1] = first;
    event.data.data32[2] = second;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}
