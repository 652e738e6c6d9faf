#inc\
lude "side/side.h"
