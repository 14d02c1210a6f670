#include "support/x11_other_client.h"

#include <QDeadlineTimer>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>

namespace {

struct FreeDeleter {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, FreeDeleter>;

} // namespace

X11OtherClient::X11OtherClient(const char *display)
    : connection_(xcb_connect(display, nullptr))
    , pointerDisplay_(XOpenDisplay(display))
{
}

void X11OtherClient::DisplayCloser::operator()(_XDisplay *display) const
{
    XCloseDisplay(display);
}

X11OtherClient::~X11OtherClient()
{
    xcb_disconnect(connection_);
}

bool X11OtherClient::ok() const
{
    return xcb_connection_has_error(connection_) == 0;
}

std::uint32_t X11OtherClient::atom(const char *name) const
{
    auto *reply = xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : 0;
    std::free(reply);
    return atom;
}

std::uint8_t X11OtherClient::keycodeOf(std::uint32_t keysym) const
{
    const xcb_setup_t *setup = xcb_get_setup(connection_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto *reply = xcb_get_keyboard_mapping_reply(
        connection_,
        xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr);
    std::uint8_t found = 0;
    if (reply != nullptr) {
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
        for (int i = 0; i < count && found == 0; ++i) {
            if (syms[i * reply->keysyms_per_keycode] == keysym) {
                found = static_cast<std::uint8_t>(setup->min_keycode + i);
            }
        }
    }
    std::free(reply);
    return found;
}

bool X11OtherClient::grabCtrlShift(std::uint8_t keycode, std::uint16_t extraMask) const
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const xcb_void_cookie_t cookie = xcb_grab_key_checked(
        connection_, 0, screen->root,
        static_cast<std::uint16_t>(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | extraMask), keycode,
        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_generic_error_t *error = xcb_request_check(connection_, cookie);
    const bool granted = error == nullptr;
    std::free(error);
    return granted;
}

bool X11OtherClient::ctrlShiftHeldElsewhere(std::uint8_t keycode) const
{
    if (!grabCtrlShift(keycode)) {
        return true;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    xcb_ungrab_key(connection_, keycode, screen->root,
                   static_cast<std::uint16_t>(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT));
    xcb_flush(connection_);
    return false;
}

X11OtherClient::MapState X11OtherClient::mapState(std::uint32_t window) const
{
    const ReplyPtr<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr));
    if (!reply) {
        return MapState::NoSuchWindow;
    }
    switch (reply->map_state) {
    case XCB_MAP_STATE_VIEWABLE:
        return MapState::Viewable;
    case XCB_MAP_STATE_UNVIEWABLE:
        return MapState::Unviewable;
    default:
        return MapState::Unmapped;
    }
}

std::optional<QRect> X11OtherClient::screenGeometry(std::uint32_t window) const
{
    const ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    if (!geometry) {
        return std::nullopt;
    }
    const ReplyPtr<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, rootWindow(), 0, 0), nullptr));
    if (!origin) {
        return std::nullopt;
    }
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

std::optional<QRect> X11OtherClient::frameGeometry(std::uint32_t window) const
{
    const std::uint32_t root = rootWindow();
    std::uint32_t outer = window;
    for (std::uint32_t parent = parentOf(outer); parent != 0 && parent != root;
         parent = parentOf(outer)) {
        outer = parent;
    }
    if (outer == window) {
        return screenGeometry(window);
    }
    const ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, outer), nullptr));
    if (!geometry) {
        return std::nullopt;
    }
    // A direct child of the root: its position is already in screen coordinates.
    return QRect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                 geometry->height + 2 * geometry->border_width);
}

std::optional<QMargins> X11OtherClient::frameExtents(std::uint32_t window) const
{
    const ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection_,
                               xcb_get_property(connection_, 0, window, atom("_NET_FRAME_EXTENTS"),
                                                XCB_ATOM_CARDINAL, 0, 4),
                               nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16) {
        return std::nullopt;
    }
    const auto *value = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    // left, right, top, bottom
    return QMargins(int(value[0]), int(value[2]), int(value[1]), int(value[3]));
}

std::uint32_t X11OtherClient::parentOf(std::uint32_t window) const
{
    const ReplyPtr<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    if (!tree || tree->parent == XCB_NONE) {
        return 0;
    }
    return tree->parent;
}

std::uint32_t X11OtherClient::rootWindow() const
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

QSize X11OtherClient::screenSize() const
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    return {screen->width_in_pixels, screen->height_in_pixels};
}

QByteArray X11OtherClient::title(std::uint32_t window) const
{
    for (const xcb_atom_t property : {atom("_NET_WM_NAME"), xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        if (property == XCB_NONE) {
            continue;
        }
        const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr));
        if (reply && reply->format == 8 && xcb_get_property_value_length(reply.get()) > 0) {
            return {static_cast<const char *>(xcb_get_property_value(reply.get())),
                    xcb_get_property_value_length(reply.get())};
        }
    }
    return {};
}

std::uint32_t X11OtherClient::findTitledBelow(std::uint32_t window, const QByteArray &text,
                                              int depth) const
{
    const ReplyPtr<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    if (!tree) {
        return 0;
    }
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {
        if (title(children[i]) == text) {
            return children[i];
        }
    }
    // Clients sit in the frames of the window manager, a level or two down.
    if (depth > 0) {
        for (int i = 0; i < count; ++i) {
            if (const std::uint32_t found = findTitledBelow(children[i], text, depth - 1)) {
                return found;
            }
        }
    }
    return 0;
}

std::uint32_t X11OtherClient::findWindowTitled(const QByteArray &text) const
{
    return findTitledBelow(rootWindow(), text, 3);
}

bool X11OtherClient::requestClose(std::uint32_t window) const
{
    return sendProtocolMessage(window, "WM_DELETE_WINDOW", XCB_CURRENT_TIME, 0);
}

bool X11OtherClient::sendProtocolMessage(std::uint32_t window, const char *protocol,
                                         std::uint32_t second, std::uint32_t third) const
{
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t name = atom(protocol);
    if (protocols == XCB_NONE || name == XCB_NONE) {
        return false;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols;
    event.data.data32[0] = name;
    event.data.data32[1] = second;
    event.data.data32[2] = third;
    const xcb_void_cookie_t cookie = xcb_send_event_checked(
        connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_generic_error_t *error = xcb_request_check(connection_, cookie);
    const bool sent = error == nullptr;
    std::free(error);
    return sent;
}

std::uint32_t X11OtherClient::shownWindowOf(qint64 pid, const QByteArray &wantedTitle) const
{
    const auto property = [this](xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        return ReplyPtr<xcb_get_property_reply_t>(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, name, type, 0, 1u << 20),
            nullptr));
    };
    const auto clients = property(rootWindow(), atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    if (!clients || clients->format != 32) {
        return 0;
    }
    const auto *windows = static_cast<const xcb_window_t *>(xcb_get_property_value(clients.get()));
    const int count = xcb_get_property_value_length(clients.get()) / 4;
    for (int i = 0; i < count; ++i) {
        const xcb_window_t window = windows[i];
        const auto ownerPid = property(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
        const bool ours =
            ownerPid && xcb_get_property_value_length(ownerPid.get()) == 4 &&
            *static_cast<const std::uint32_t *>(xcb_get_property_value(ownerPid.get())) == pid;
        if (ours && title(window) == wantedTitle && isViewable(window)) {
            return window;
        }
    }
    return 0;
}

bool X11OtherClient::answersPing(std::uint32_t window, int timeoutMs)
{
    // The answer goes to the root window, to the clients that listen there for the root's own
    // structure or for its sub-windows' (toolkit versions differ in which).
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, rootWindow(), XCB_CW_EVENT_MASK, &mask);
    const std::uint32_t serial = ++pingSerial_;
    if (!sendProtocolMessage(window, "_NET_WM_PING", serial, window)) {
        return false;
    }
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t ping = atom("_NET_WM_PING");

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

std::optional<ScreenPointer> X11OtherClient::screenPointer() const
{
    Display *display = pointerDisplay_.get();
    int eventBase = 0;
    int errorBase = 0;
    if (display == nullptr || XFixesQueryExtension(display, &eventBase, &errorBase) == 0) {
        return std::nullopt;
    }
    const std::unique_ptr<XFixesCursorImage, int (*)(void *)> shown(XFixesGetCursorImage(display),
                                                                    XFree);
    if (!shown) {
        return std::nullopt;
    }
    ScreenPointer pointer;
    pointer.image = QImage(shown->width, shown->height, QImage::Format_ARGB32_Premultiplied);
    // Xlib hands the pixels over as longs, one 32-bit pixel in each.
    for (int y = 0; y < shown->height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(pointer.image.scanLine(y));
        for (int x = 0; x < shown->width; ++x) {
            line[x] = static_cast<QRgb>(shown->pixels[y * shown->width + x]);
        }
    }
    pointer.hotSpot = QPoint(shown->xhot, shown->yhot);
    if (shown->name != nullptr) {
        pointer.name = QByteArray(shown->name);
    }
    return pointer;
}
