// A stand-in file manager on the session bus: owns org.freedesktop.FileManager1 and prints
// "ready", then "show URI" for each URI a ShowItems call names.
#include <gio/gio.h>
#include <stdio.h>

static const char *interface_xml =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
    "</interface></node>";

static void on_call(GDBusConnection *connection, const char *sender, const char *path,
                    const char *interface, const char *method, GVariant *parameters,
                    GDBusMethodInvocation *invocation, gpointer data) {
  GVariantIter *uris = NULL;
  const char *startup = NULL, *uri = NULL;
  g_variant_get(parameters, "(as&s)", &uris, &startup);
  while (g_variant_iter_next(uris, "&s", &uri))
    printf("show %s\n", uri);
  fflush(stdout);
  g_variant_iter_free(uris);
  g_dbus_method_invocation_return_value(invocation, NULL);
}

static const GDBusInterfaceVTable vtable = {on_call, NULL, NULL};

static void on_bus(GDBusConnection *connection, const char *name, gpointer data) {
  GDBusNodeInfo *node = g_dbus_node_info_new_for_xml(interface_xml, NULL);
  g_dbus_connection_register_object(connection, "/org/freedesktop/FileManager1",
                                    node->interfaces[0], &vtable, NULL, NULL, NULL);
}

static void on_name(GDBusConnection *connection, const char *name, gpointer data) {
  printf("ready\n");
  fflush(stdout);
}

int main(void) {
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
                 on_bus, on_name, NULL, NULL, NULL);
  g_main_loop_run(g_main_loop_new(NULL, FALSE));
  return 0;
}
