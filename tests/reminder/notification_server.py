"""A notification service of the test's own (org.freedesktop.Notifications) on the session bus.

Records every Notify call as one JSON line (app name, summary, body, actions, hints' desktop
entry) in the file named by its first argument, then answers the call as the given behaviour
says: "close" sends NotificationClosed, "open" ActionInvoked with the key "open". Prints "ready"
once it owns the name.
"""

import json
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>
"""

PATH = "/org/freedesktop/Notifications"
NAME = "org.freedesktop.Notifications"


def main():
    record_file, behaviour = sys.argv[1], sys.argv[2]
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    counter = [0]

    def answer_later(connection, number):
        if behaviour == "open":
            connection.emit_signal(None, PATH, NAME, "ActionInvoked", GLib.Variant("(us)", (number, "open")))
        connection.emit_signal(None, PATH, NAME, "NotificationClosed", GLib.Variant("(uu)", (number, 2)))
        return False

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        if method == "Notify":
            app, _, icon, summary, body, actions, hints, timeout = parameters.unpack()
            counter[0] += 1
            with open(record_file, "a", encoding="utf-8") as out:
                out.write(json.dumps({"app": app, "icon": icon, "summary": summary, "body": body,
                                      "actions": actions, "desktop_entry": hints.get("desktop-entry"),
                                      "timeout": timeout}) + "\n")
            invocation.return_value(GLib.Variant("(u)", (counter[0],)))
            GLib.timeout_add(100, answer_later, connection, counter[0])
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("test", "verbolt", "1", "1.2")))
        else:
            invocation.return_value(None)

    def on_bus(connection, name):
        connection.register_object(PATH, node.interfaces[0], on_call, None, None)

    def on_name(connection, name):
        print("ready", flush=True)

    Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, on_bus, on_name,
                     lambda *_: sys.exit(1))
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
