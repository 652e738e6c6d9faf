#import "side/side.h"
