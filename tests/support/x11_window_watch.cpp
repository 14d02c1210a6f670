#include "support/x11_window_watch.h"

#include <QDeadlineTimer>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>

namespace {

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

} // namespace

X11WindowWatch::X11WindowWatch()
    : connection_(xcb_connect(nullptr, nullptr))
{
    if (!ok()) {
        return;
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    // The answer to a ping goes to the root window, to the clients that listen there for the
    // root's own structure or for its sub-windows' (toolkit versions differ in which).
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
}

X11WindowWatch::~X11WindowWatch()
{
    xcb_disconnect(connection_);
}

bool X11WindowWatch::ok() const
{
    return xcb_connection_has_error(connection_) == 0;
}

std::uint32_t X11WindowWatch::atom(const char *name) const
{
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : 0;
}

std::uint32_t X11WindowWatch::shownWindow(qint64 pid, const QString &title) const
{
    const auto property = [this](xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        return ReplyPtr<xcb_get_property_reply_t>(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, name, type, 0, 1u << 20),
            nullptr));
    };
    const auto clients = property(root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    if (!clients || clients->format != 32) {
        return 0;
    }
    const auto *windows = static_cast<const xcb_window_t *>(xcb_get_property_value(clients.get()));
    const int count = xcb_get_property_value_length(clients.get()) / 4;
    const QByteArray wantedTitle = title.toUtf8();
    for (int i = 0; i < count; ++i) {
        const xcb_window_t window = windows[i];
        const auto ownerPid = property(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
        if (!ownerPid || xcb_get_property_value_length(ownerPid.get()) != 4 ||
            *static_cast<const std::uint32_t *>(xcb_get_property_value(ownerPid.get())) != pid) {
            continue;
        }
        const auto name = property(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
        if (!name || QByteArray(static_cast<const char *>(xcb_get_property_value(name.get())),
                                xcb_get_property_value_length(name.get())) != wantedTitle) {
            continue;
        }
        const ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, window), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            return window;
        }
    }
    return 0;
}

bool X11WindowWatch::answersPing(std::uint32_t window, int timeoutMs)
{
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t ping = atom("_NET_WM_PING");
    const std::uint32_t serial = ++pingSerial_;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = ping;
    message.data.data32[1] = serial;
    message.data.data32[2] = window;
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection_);

    const QDeadlineTimer deadline(timeoutMs);
    while (ok()) {
        while (const ReplyPtr<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
                continue;
            }
            const auto *answer = reinterpret_cast<const xcb_client_message_event_t *>(event.get());
            if (answer->type == protocols && answer->data.data32[0] == ping &&
                answer->data.data32[1] == serial) {
                return true;
            }
        }
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0) {
            return false;
        }
        pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&descriptor, 1, static_cast<int>(remaining));
    }
    return false;
}

void X11WindowWatch::requestClose(std::uint32_t window) const
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection_);
}
