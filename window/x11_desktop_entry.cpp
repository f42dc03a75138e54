#include "window/x11_desktop_entry.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace morvesta {
namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

}  // namespace

void NameDesktopEntry(QWidget& window, const QString& appId) {
  // Qt's offscreen platform, built with GLX as Debian builds it, answers
  // for the X11 interface too, with no connection behind it: only the xcb
  // platform's answer is a real X server.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return;
  // Without the names, GNOME guesses the entry from the window's class and
  // KDE from that class lowercased; both read the entry's name from these.
  const xcb_atom_t text = Atom(connection, "UTF8_STRING");
  const QByteArray name = appId.toUtf8();
  const auto id = static_cast<xcb_window_t>(window.winId());
  for (const char* property : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, Atom(connection, property), text, 8,
                        static_cast<std::uint32_t>(name.size()), name.constData());
  }
  xcb_flush(connection);
}

}  // namespace morvesta
