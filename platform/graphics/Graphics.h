// The graphics unit in one include: colours, bitmaps, JPEG images, pictures, fonts, canvases.
#pragma once

#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/Colors.h"
#include "graphics/Font.h"
#include "graphics/Graphic.h"
#include "graphics/Jpeg.h"
#include "graphics/Picture.h"
#include "graphics/Types.h"
