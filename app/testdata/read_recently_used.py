# Lists a recently-used.xbel as GLib reads it: one line per entry with its
# URI, its applications and its MIME type.
import ctypes, sys
glib = ctypes.CDLL("libglib-2.0.so.0")
glib.g_bookmark_file_new.restype = ctypes.c_void_p
glib.g_bookmark_file_load_from_file.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
glib.g_bookmark_file_get_uris.restype = ctypes.POINTER(ctypes.c_char_p)
glib.g_bookmark_file_get_uris.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
glib.g_bookmark_file_get_applications.restype = ctypes.POINTER(ctypes.c_char_p)
glib.g_bookmark_file_get_applications.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p, ctypes.c_void_p]
glib.g_bookmark_file_get_mime_type.restype = ctypes.c_char_p
glib.g_bookmark_file_get_mime_type.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
b = glib.g_bookmark_file_new()
if not glib.g_bookmark_file_load_from_file(b, sys.argv[1].encode(), None):
    sys.exit(1)
def strings(array):
    i = 0
    while array[i]:
        yield array[i]
        i += 1
for uri in strings(glib.g_bookmark_file_get_uris(b, None)):
    apps = b",".join(strings(glib.g_bookmark_file_get_applications(b, uri, None, None)))
    print(uri.decode(), apps.decode(), glib.g_bookmark_file_get_mime_type(b, uri, None).decode())
