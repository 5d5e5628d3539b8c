// The PNG writer the player's screenshots use; the desktop links Debian's compiled copy of it.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
