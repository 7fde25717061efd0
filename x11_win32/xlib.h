// The Xlib subset that the Windows display layer carries out in the process,
// with Xlib's names, values and member order. The platform is LLP64, so every
// `long`, `unsigned long` and identifier here is 32 bits wide and pointers 64.
// Differences from Xlib's own declarations: the display record is the layer's
// own (opaque here), Visual has no extension data, _XGC is a visible record,
// XFontStruct has no extension data and its XCharStruct members are `int`.
// XLockDisplay/XUnlockDisplay return 0 and XKeysymToString returns a const
// string. This header must not include windows.h; code that needs both
// includes windows.h first (x11_win32/internal.hpp does), since Win32 headers
// use some of Xlib's constant names as member names.
#pragma once

#include <cstdint>
#include <vector>

// The event records depend on this: XEvent reserves 24 longs and a client message 5, which would
// double in size with a 64-bit long.
static_assert(sizeof(long) == 4, "the display layer expects a 32-bit long");

typedef int Bool;
typedef int Status;
// These are macros, so they replace the words True, False, None and Success in any code that
// follows the include, including member and enumerator names in other headers.
#define True 1
#define False 0

#define None 0L
#define ParentRelative 1L
#define CopyFromParent 0L
#define PointerWindow 0L
#define InputFocus 1L
// The cast turns -1 into 0xFFFFFFFF, a mask with all 32 plane bits set.
#define AllPlanes ((unsigned long)~0L)
#define CurrentTime 0L
// This is what keysym_for_key returns for a key it does not know. It equals None, so a plain zero
// test works for both.
#define NoSymbol 0L
#define Success 0

// No descriptor to wait on: the idle wait uses MKXWaitForInput instead.
#define ConnectionNumber(dpy) (-1)

// Windows, pixmaps, fonts and keysyms are all this one integer type, so the compiler does not
// notice when one is passed for another.
typedef unsigned long XID;
typedef unsigned long Mask;
typedef unsigned long Atom;
typedef unsigned long VisualID;
typedef unsigned long Time;
typedef XID Window;
typedef XID Drawable;
typedef XID Font;
typedef XID Pixmap;
typedef XID Cursor;
typedef XID Colormap;
typedef XID GContext;
typedef XID KeySym;
// One byte, while XKeyEvent::keycode is an unsigned int: storing an event's code in this type cuts
// off anything above 255.
typedef unsigned char KeyCode;
typedef char* XPointer;

typedef struct _XDisplay Display;
// Declared but not defined here, so code can hold a pointer to it but not look inside.
// XGetWindowAttributes leaves that pointer null.
struct Screen;

// Describes how a pixel value maps to colour; each mask marks the bits of one channel. The member
// is spelled c_class because class is a C++ keyword.
typedef struct {
    VisualID visualid;
    int c_class;
    unsigned long red_mask, green_mask, blue_mask;
    int bits_per_rgb;
    int map_entries;
} Visual;

// Coordinates are limited to -32768..32767. Larger values are cut off when stored, so clip before
// filling in a point.
typedef struct {
    short x, y;
} XPoint;

// The right edge can exceed what a short holds: 32767 + 65535 is 98302. Add position and size as
// int.
typedef struct {
    short x, y;
    unsigned short width, height;
} XRectangle;

typedef struct {
    short x1, y1, x2, y2;
} XSegment;

// Angles are in 64ths of a degree: a quarter turn is 90 * 64 = 5760, and a full circle, 23040,
// still fits a short. The second angle is an extent counted from the first, not an end position.
typedef struct {
    short x, y;
    unsigned short width, height;
    short angle1, angle2;
} XArc;

// A graphics context: plain state that a drawing call reads when it draws.
struct _XGC {
    // A new context draws black on white. The defaults below are bare numbers because the macros
    // they stand for are defined further down in this header, so the two have to be kept in step.
    unsigned long foreground = 0x000000;
    unsigned long background = 0xFFFFFF;
    int line_width = 1;
    int line_style = 0;  // LineSolid
    int cap_style = 1;   // CapButt
    int join_style = 0;  // JoinMiter
    int function = 3;    // GXcopy
    int arc_mode = 1;    // ArcPieSlice
    Font font = 0;
    // Zero is None, which means no clip mask.
    Pixmap clip_mask = 0;
    int clip_x_origin = 0;
    int clip_y_origin = 0;
    // The vector makes this record a C++ object: it has to be constructed and destroyed, not
    // allocated with malloc or cleared with memset. It also ties the header to C++, despite the
    // extern "C" guards below.
    std::vector<XRectangle> clip_rects;
    // Test this flag and not the vector's size: an empty list that is in force is a different
    // state from having no clip rectangles.
    bool has_clip_rects = false;  // the rectangles are in force, the mask is not
};
typedef struct _XGC* GC;

// Carries values into XCreateGC and XChangeGC, where a member counts if its bit is set in the
// value mask; the others may stay uninitialised. Plane mask, fill style and rule, tile, stipple,
// subwindow mode, graphics exposures and dashes have no counterpart in _XGC.
typedef struct {
    int function;
    unsigned long plane_mask;
    unsigned long foreground;
    unsigned long background;
    int line_width;
    int line_style;
    int cap_style;
    int join_style;
    int fill_style;
    int fill_rule;
    int arc_mode;
    Pixmap tile;
    Pixmap stipple;
    int ts_x_origin;
    int ts_y_origin;
    Font font;
    int subwindow_mode;
    Bool graphics_exposures;
    int clip_x_origin;
    int clip_y_origin;
    Pixmap clip_mask;
    int dash_offset;
    char dashes;
} XGCValues;

// Channels are 16 bits wide. An 8-bit value is usually widened by multiplying with 257, so 0x80
// becomes 0x8080 and 0xFF becomes the full 0xFFFF; a plain shift would stop at 0xFF00.
typedef struct {
    unsigned long pixel;
    unsigned short red, green, blue;
    char flags;
    char pad;
} XColor;

// width is the distance to the next character's origin, while the ink reaches from lbearing to
// rbearing. Ink can therefore stick out on either side, as with slanted letters.
typedef struct {
    int lbearing;
    int rbearing;
    int width;
    int ascent;
    int descent;
    int attributes;
} XCharStruct;

typedef struct {
    Atom name;
    unsigned long card32;
} XFontProp;

// For a font with a single row of characters, min_char_or_byte2 is the code of the first entry in
// per_char. With a first code of 32, 'A' (65) is at index 33.
typedef struct {
    Font fid;
    unsigned direction;
    unsigned min_char_or_byte2;
    unsigned max_char_or_byte2;
    unsigned min_byte1;
    unsigned max_byte1;
    Bool all_chars_exist;
    unsigned default_char;
    int n_properties;
    XFontProp* properties;
    XCharStruct min_bounds;
    XCharStruct max_bounds;
    // By Xlib's convention a null pointer here means that all characters share the metrics in
    // max_bounds, so check it before indexing.
    XCharStruct* per_char;
    // The font's ascent and descent together give the usual line spacing; the bounds above
    // describe single characters and can differ.
    int ascent;
    int descent;
} XFontStruct;

typedef struct _XImage {
    int width, height;
    int xoffset;
    int format;
    char* data;
    int byte_order;
    int bitmap_unit;
    int bitmap_bit_order;
    int bitmap_pad;
    int depth;
    // Rows may be padded, so step from row to row by this value and not by the pixel width. Ten
    // pixels of 24 bits take 30 bytes, but with 32-bit padding a row is 32 bytes long.
    int bytes_per_line;
    int bits_per_pixel;
    unsigned long red_mask;
    unsigned long green_mask;
    unsigned long blue_mask;
    XPointer obdata;
    // Never used by the layer: XGetPixel, XPutPixel and XDestroyImage are
    // plain functions. Kept so the record has Xlib's shape.
    struct funcs {
        struct _XImage* (*create_image)(Display*, Visual*, unsigned, int, int, char*, unsigned,
                                        unsigned, int, int);
        int (*destroy_image)(struct _XImage*);
        unsigned long (*get_pixel)(struct _XImage*, int, int);
        int (*put_pixel)(struct _XImage*, int, int, unsigned long);
        struct _XImage* (*sub_image)(struct _XImage*, int, int, unsigned, unsigned);
        int (*add_pixel)(struct _XImage*, long);
    } f;
} XImage;

// XGetWindowAttributes zeroes the whole record before filling it, so the gravity, backing store
// and screen members read as zero or null.
typedef struct {
    int x, y;
    int width, height;
    int border_width;
    int depth;
    Visual* visual;
    Window root;
    int c_class;
    int bit_gravity;
    int win_gravity;
    int backing_store;
    unsigned long backing_planes;
    unsigned long backing_pixel;
    Bool save_under;
    Colormap colormap;
    Bool map_installed;
    int map_state;
    // Both masks are filled from the one mask XSelectInput stores for a window, as there are no
    // other clients to tell apart.
    long all_event_masks;
    long your_event_mask;
    long do_not_propagate_mask;
    Bool override_redirect;
    Screen* screen;
} XWindowAttributes;

// The flags say which members hold something. XSetWMNormalHints reads min_width and min_height,
// and does so if PMinSize is set; without that bit the call changes nothing.
typedef struct {
    long flags;
    int x, y;
    int width, height;
    int min_width, min_height;
    int max_width, max_height;
    int width_inc, height_inc;
    struct {
        int x;
        int y;
    } min_aspect, max_aspect;
    int base_width, base_height;
    int win_gravity;
} XSizeHints;

typedef struct {
    XPointer compose_ptr;
    int chars_matched;
} XComposeStatus;

// Events: 24 words of 32 bits; `display` is a pointer.
typedef struct {
    // The other event records start with the same members in the same order, which allows any
    // event to be read through XEvent::xany. Adding or moving a member here means changing all of
    // them. In XConfigureEvent the fifth member is named event, so xany.window reads that one.
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
} XAnyEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    Window root;
    Window subwindow;
    // Milliseconds in 32 bits wrap around after about 49.7 days. Compare two times by their
    // unsigned difference, not with less-than.
    Time time;
    // x and y are relative to the event's window, x_root and y_root to the screen. For a point
    // inside a window the two pairs differ by the window's client origin.
    int x, y;
    int x_root, y_root;
    unsigned int state;
    unsigned int keycode;
    Bool same_screen;
} XKeyEvent;
typedef XKeyEvent XKeyPressedEvent;
typedef XKeyEvent XKeyReleasedEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    Window root;
    Window subwindow;
    Time time;
    int x, y;
    int x_root, y_root;
    unsigned int state;
    // Sits where XKeyEvent has its keycode; the two records are otherwise laid out alike. Check
    // the event type before reading either.
    unsigned int button;
    Bool same_screen;
} XButtonEvent;
typedef XButtonEvent XButtonPressedEvent;
typedef XButtonEvent XButtonReleasedEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    Window root;
    Window subwindow;
    Time time;
    int x, y;
    int x_root, y_root;
    unsigned int state;
    // A char in a record that is otherwise like the button event; the compiler pads it so that
    // same_screen keeps the same offset.
    char is_hint;
    Bool same_screen;
} XMotionEvent;
typedef XMotionEvent XPointerMovedEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    int x, y;
    int width, height;
    // The number of Expose events that follow for the same window. A program that redraws
    // everything can wait for the one with count 0.
    int count;
} XExposeEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    // The window the event is reported to, which on X may be a parent; the one whose geometry
    // changed is the next member.
    Window event;
    Window window;
    int x, y;
    int width, height;
    int border_width;
    Window above;
    Bool override_redirect;
} XConfigureEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    Atom message_type;
    int format;
    // The format member tells which view applies: 8 for b, 16 for s, 32 for l. All three take 20
    // bytes, 20 x 1, 10 x 2 or 5 x 4, as long has 32 bits here.
    union {
        char b[20];
        short s[10];
        long l[5];
    } data;
} XClientMessageEvent;

// Read type first, then the member that belongs to it. The pad array fixes the size at 96 bytes;
// the largest records above, those for keys, buttons and motion, take 72.
typedef union _XEvent {
    int type;
    XAnyEvent xany;
    XKeyEvent xkey;
    XButtonEvent xbutton;
    XMotionEvent xmotion;
    XExposeEvent xexpose;
    XConfigureEvent xconfigure;
    XClientMessageEvent xclient;
    long pad[24];
} XEvent;

// Event types.
#define KeyPress 2
// Codes start at 2, as the X protocol uses 0 and 1 for errors and replies. A zeroed XEvent thus
// has no valid type.
#define KeyRelease 3
#define ButtonPress 4
#define ButtonRelease 5
#define MotionNotify 6
#define EnterNotify 7
#define LeaveNotify 8
#define FocusIn 9
#define FocusOut 10
#define KeymapNotify 11
#define Expose 12
#define GraphicsExpose 13
#define NoExpose 14
#define VisibilityNotify 15
#define CreateNotify 16
#define DestroyNotify 17
#define UnmapNotify 18
#define MapNotify 19
#define MapRequest 20
#define ReparentNotify 21
#define ConfigureNotify 22
#define ConfigureRequest 23
#define GravityNotify 24
#define ResizeRequest 25
#define CirculateNotify 26
#define CirculateRequest 27
#define PropertyNotify 28
#define SelectionClear 29
#define SelectionRequest 30
#define SelectionNotify 31
#define ColormapNotify 32
#define ClientMessage 33
#define MappingNotify 34
#define GenericEvent 35
// One past the highest code, for sizing tables indexed by type; it has to grow if a code is added.
#define LASTEvent 36

// Event masks.
#define NoEventMask 0L
// Mask bits are not derived from the type codes: KeyPress is type 2 but has bit 0. One mask can
// also select several types, so matching an event against a mask takes a mapping. ClientMessage
// has no mask bit.
#define KeyPressMask (1L << 0)
#define KeyReleaseMask (1L << 1)
#define ButtonPressMask (1L << 2)
#define ButtonReleaseMask (1L << 3)
#define EnterWindowMask (1L << 4)
#define LeaveWindowMask (1L << 5)
#define PointerMotionMask (1L << 6)
#define PointerMotionHintMask (1L << 7)
// Bits 8 to 12 are the same as Button1Mask to Button5Mask below, so an event's button state can be
// tested directly against a selection mask.
#define Button1MotionMask (1L << 8)
#define Button2MotionMask (1L << 9)
#define Button3MotionMask (1L << 10)
#define Button4MotionMask (1L << 11)
#define Button5MotionMask (1L << 12)
#define ButtonMotionMask (1L << 13)
#define KeymapStateMask (1L << 14)
#define ExposureMask (1L << 15)
#define VisibilityChangeMask (1L << 16)
// Covers several event types at once, among them ConfigureNotify, MapNotify, UnmapNotify and
// DestroyNotify.
#define StructureNotifyMask (1L << 17)
#define ResizeRedirectMask (1L << 18)
#define SubstructureNotifyMask (1L << 19)
#define SubstructureRedirectMask (1L << 20)
#define FocusChangeMask (1L << 21)
#define PropertyChangeMask (1L << 22)
#define ColormapChangeMask (1L << 23)
#define OwnerGrabButtonMask (1L << 24)

// Modifier and button state bits, and button numbers.
#define ShiftMask (1 << 0)
// Set while Caps Lock is on. Code that compares the state for an exact shortcut should mask this
// bit out first, or Ctrl+S stops matching with Caps Lock on.
#define LockMask (1 << 1)
#define ControlMask (1 << 2)
#define Mod1Mask (1 << 3)
#define Mod2Mask (1 << 4)
#define Mod3Mask (1 << 5)
#define Mod4Mask (1 << 6)
#define Mod5Mask (1 << 7)
// Button n has state bit 7 + n: Button3 gives 1 << 10, or 0x400. The numbers below and these bits
// are not interchangeable.
#define Button1Mask (1 << 8)
#define Button2Mask (1 << 9)
#define Button3Mask (1 << 10)
#define Button4Mask (1 << 11)
#define Button5Mask (1 << 12)
#define AnyModifier (1 << 15)
#define Button1 1
// Button 2 is the middle one and 3 the right one by X convention. Buttons 4 and 5 stand for the
// wheel, up and down.
#define Button2 2
#define Button3 3
#define Button4 4
#define Button5 5

// Window classes, map states, visual classes.
#define InputOutput 1
#define InputOnly 2
#define IsUnmapped 0
// XGetWindowAttributes does not report this state; it gives IsViewable or IsUnmapped, from the
// record's mapped flag.
#define IsUnviewable 1
#define IsViewable 2
#define StaticGray 0
#define GrayScale 1
#define StaticColor 2
#define PseudoColor 3
// The pixel value itself holds the channels, so colours need no table lookup.
#define TrueColor 4
#define DirectColor 5

// Graphics functions.
#define GXclear 0x0
// The code is a truth table. Bit 0 is the result for source 1 and destination 1, bit 1 for source
// 1 and destination 0, bit 2 for 0 and 1, bit 3 for 0 and 0. GXcopy sets bits 0 and 1, giving 3;
// GXxor sets bits 1 and 2, giving 6.
#define GXand 0x1
#define GXandReverse 0x2
#define GXcopy 0x3
#define GXandInverted 0x4
#define GXnoop 0x5
// Drawing the same thing twice restores the old pixels, which suits rubber-band outlines.
#define GXxor 0x6
#define GXor 0x7
#define GXnor 0x8
#define GXequiv 0x9
#define GXinvert 0xa
#define GXorReverse 0xb
#define GXcopyInverted 0xc
#define GXorInverted 0xd
#define GXnand 0xe
#define GXset 0xf

// Line, cap, join, fill, arc and clip constants.
#define LineSolid 0
#define LineOnOffDash 1
#define LineDoubleDash 2
// Differs from CapButt for thin lines, where the final point is left out, so that joined segments
// do not draw a shared point twice.
#define CapNotLast 0
#define CapButt 1
#define CapRound 2
#define CapProjecting 3
#define JoinMiter 0
#define JoinRound 1
#define JoinBevel 2
#define FillSolid 0
#define FillTiled 1
#define FillStippled 2
#define FillOpaqueStippled 3
// The rules differ where an outline overlaps itself. The middle of a five-pointed star drawn in
// one stroke is wound twice: the even-odd rule leaves it open, the winding rule fills it.
#define EvenOddRule 0
#define WindingRule 1
// A chord closes the arc with a straight line between its ends; a pie slice closes it through the
// centre.
#define ArcChord 0
#define ArcPieSlice 1
#define ClipByChildren 0
#define IncludeInferiors 1
// The ordering argument of XSetClipRectangles is a promise by the caller. Unsorted is right for
// any list; the others have to be true of the rectangles passed.
#define Unsorted 0
#define YSorted 1
#define YXSorted 2
#define YXBanded 3
#define CoordModeOrigin 0
// Each point after the first is an offset from the one before: (10, 10), (5, 0), (0, 5) means (10,
// 10), (15, 10), (15, 15).
#define CoordModePrevious 1
#define Complex 0
// These describe the polygon to XFillPolygon. Complex fits any shape, while Convex or Nonconvex
// given for a self-crossing outline may draw it wrongly.
#define Nonconvex 1
#define Convex 2

// XChangeGC / XCreateGC value-mask bits.
#define GCFunction (1L << 0)
// The bits follow the member order of XGCValues, from function at bit 0 to dashes at bit 21. The
// exception is arc_mode, which sits after fill_rule in the record but has bit 22.
#define GCPlaneMask (1L << 1)
#define GCForeground (1L << 2)
#define GCBackground (1L << 3)
#define GCLineWidth (1L << 4)
#define GCLineStyle (1L << 5)
#define GCCapStyle (1L << 6)
#define GCJoinStyle (1L << 7)
#define GCFillStyle (1L << 8)
#define GCFillRule (1L << 9)
#define GCTile (1L << 10)
#define GCStipple (1L << 11)
#define GCTileStipXOrigin (1L << 12)
#define GCTileStipYOrigin (1L << 13)
#define GCFont (1L << 14)
#define GCSubwindowMode (1L << 15)
#define GCGraphicsExposures (1L << 16)
#define GCClipXOrigin (1L << 17)
#define GCClipYOrigin (1L << 18)
#define GCClipMask (1L << 19)
#define GCDashOffset (1L << 20)
#define GCDashList (1L << 21)
#define GCArcMode (1L << 22)
// A bit number and not a mask; a loop over the value bits has to include it.
#define GCLastBit 22

// Images and colours.
#define XYBitmap 0
#define XYPixmap 1
// Whole pixels one after another, while the XY formats store one bit plane after the other.
#define ZPixmap 2
// With this order a 32-bit pixel 0x00RRGGBB lies in memory as BB, GG, RR, 00.
#define LSBFirst 0
#define MSBFirst 1
#define DoRed (1 << 0)
#define DoGreen (1 << 1)
#define DoBlue (1 << 2)

// Size-hint flags.
#define USPosition (1L << 0)
// The US flags mean that the user chose the value, the P flags that the program did.
// XSetWMNormalHints tests neither this nor the position flags.
#define USSize (1L << 1)
#define PPosition (1L << 2)
#define PSize (1L << 3)
#define PMinSize (1L << 4)
#define PMaxSize (1L << 5)
#define PResizeInc (1L << 6)
#define PAspect (1L << 7)
#define PBaseSize (1L << 8)
#define PWinGravity (1L << 9)

// Keysyms: function and modifier keys.
#define XK_BackSpace         0xff08
// For keys that have an ASCII control code, the low seven bits are that code: 0xff09 gives 9 for
// Tab, 0xff0d gives 13 for Return and 0xffff gives 127 for Delete.
#define XK_Tab               0xff09
#define XK_Linefeed          0xff0a
#define XK_Clear             0xff0b
#define XK_Return            0xff0d
#define XK_Pause             0xff13
#define XK_Scroll_Lock       0xff14
#define XK_Sys_Req           0xff15
#define XK_Escape            0xff1b
#define XK_Delete            0xffff
#define XK_Home              0xff50
#define XK_Left              0xff51
#define XK_Up                0xff52
#define XK_Right             0xff53
#define XK_Down              0xff54
#define XK_Prior             0xff55
// The same value as XK_Prior, just as XK_Page_Down is XK_Next. Using both names as case labels in
// one switch does not compile.
#define XK_Page_Up           0xff55
#define XK_Next              0xff56
#define XK_Page_Down         0xff56
#define XK_End               0xff57
#define XK_Begin             0xff58
#define XK_Select            0xff60
#define XK_Print             0xff61
#define XK_Execute           0xff62
#define XK_Insert            0xff63
#define XK_Undo              0xff65
#define XK_Redo              0xff66
#define XK_Menu              0xff67
#define XK_Find              0xff68
#define XK_Cancel            0xff69
#define XK_Help              0xff6a
#define XK_Break             0xff6b
#define XK_Num_Lock          0xff7f
#define XK_KP_Space          0xff80
#define XK_KP_Tab            0xff89
// Distinct from XK_Return. keysym_for_key tells them apart by the extended-key bit, so code that
// accepts Enter has to check both.
#define XK_KP_Enter          0xff8d
#define XK_KP_Home           0xff95
#define XK_KP_Left           0xff96
#define XK_KP_Up             0xff97
#define XK_KP_Right          0xff98
#define XK_KP_Down           0xff99
#define XK_KP_Prior          0xff9a
#define XK_KP_Page_Up        0xff9a
#define XK_KP_Next           0xff9b
#define XK_KP_Page_Down      0xff9b
#define XK_KP_End            0xff9c
#define XK_KP_Begin          0xff9d
#define XK_KP_Insert         0xff9e
#define XK_KP_Delete         0xff9f
#define XK_KP_Equal          0xffbd
// The low seven bits of the keypad signs and digits are their ASCII characters: 0xffaa gives 0x2a,
// '*', and 0xffb0 gives 0x30, '0'.
#define XK_KP_Multiply       0xffaa
#define XK_KP_Add            0xffab
#define XK_KP_Separator      0xffac
#define XK_KP_Subtract       0xffad
#define XK_KP_Decimal        0xffae
#define XK_KP_Divide         0xffaf
// The digits have to stay consecutive, as keysym_for_key adds the key's distance from VK_NUMPAD0
// to this value.
#define XK_KP_0              0xffb0
#define XK_KP_1              0xffb1
#define XK_KP_2              0xffb2
#define XK_KP_3              0xffb3
#define XK_KP_4              0xffb4
#define XK_KP_5              0xffb5
#define XK_KP_6              0xffb6
#define XK_KP_7              0xffb7
#define XK_KP_8              0xffb8
#define XK_KP_9              0xffb9
// keysym_for_key counts up from here to XK_F24, so these values must not have gaps.
#define XK_F1                0xffbe
#define XK_F2                0xffbf
#define XK_F3                0xffc0
#define XK_F4                0xffc1
#define XK_F5                0xffc2
#define XK_F6                0xffc3
#define XK_F7                0xffc4
#define XK_F8                0xffc5
#define XK_F9                0xffc6
#define XK_F10               0xffc7
#define XK_F11               0xffc8
#define XK_F12               0xffc9
#define XK_F13               0xffca
#define XK_F14               0xffcb
#define XK_F15               0xffcc
#define XK_F16               0xffcd
#define XK_F17               0xffce
#define XK_F18               0xffcf
#define XK_F19               0xffd0
#define XK_F20               0xffd1
#define XK_F21               0xffd2
#define XK_F22               0xffd3
#define XK_F23               0xffd4
#define XK_F24               0xffd5
#define XK_F25               0xffd6
#define XK_F26               0xffd7
#define XK_F27               0xffd8
#define XK_F28               0xffd9
#define XK_F29               0xffda
#define XK_F30               0xffdb
#define XK_F31               0xffdc
#define XK_F32               0xffdd
#define XK_F33               0xffde
#define XK_F34               0xffdf
#define XK_F35               0xffe0
// Modifier keysyms run from here to XK_Hyper_R without gaps, so one range check finds them. For
// Shift, Control and Alt, keysym_for_key gives the left-hand keysym whichever side was pressed.
#define XK_Shift_L           0xffe1
#define XK_Shift_R           0xffe2
#define XK_Control_L         0xffe3
#define XK_Control_R         0xffe4
#define XK_Caps_Lock         0xffe5
#define XK_Shift_Lock        0xffe6
#define XK_Meta_L            0xffe7
#define XK_Meta_R            0xffe8
#define XK_Alt_L             0xffe9
#define XK_Alt_R             0xffea
#define XK_Super_L           0xffeb
#define XK_Super_R           0xffec
#define XK_Hyper_L           0xffed
#define XK_Hyper_R           0xffee
// Shift+Tab arrives as this and not as XK_Tab. Its high byte is 0xfe, so a check for function keys
// by 0xff misses it.
#define XK_ISO_Left_Tab      0xfe20

// Keysyms: the printable Latin-1 (ASCII) range.
#define XK_space             0x0020
// From here to XK_asciitilde a keysym equals the character's ASCII code, so it can be used as a
// char directly.
#define XK_exclam            0x0021
#define XK_quotedbl          0x0022
#define XK_numbersign        0x0023
#define XK_dollar            0x0024
#define XK_percent           0x0025
#define XK_ampersand         0x0026
#define XK_apostrophe        0x0027
#define XK_parenleft         0x0028
#define XK_parenright        0x0029
#define XK_asterisk          0x002a
#define XK_plus              0x002b
#define XK_comma             0x002c
#define XK_minus             0x002d
#define XK_period            0x002e
#define XK_slash             0x002f
#define XK_0                 0x0030
#define XK_1                 0x0031
#define XK_2                 0x0032
#define XK_3                 0x0033
#define XK_4                 0x0034
#define XK_5                 0x0035
#define XK_6                 0x0036
#define XK_7                 0x0037
#define XK_8                 0x0038
#define XK_9                 0x0039
#define XK_colon             0x003a
#define XK_semicolon         0x003b
#define XK_less              0x003c
#define XK_equal             0x003d
#define XK_greater           0x003e
#define XK_question          0x003f
#define XK_at                0x0040
#define XK_A                 0x0041
#define XK_B                 0x0042
#define XK_C                 0x0043
#define XK_D                 0x0044
#define XK_E                 0x0045
#define XK_F                 0x0046
#define XK_G                 0x0047
#define XK_H                 0x0048
#define XK_I                 0x0049
#define XK_J                 0x004a
#define XK_K                 0x004b
#define XK_L                 0x004c
#define XK_M                 0x004d
#define XK_N                 0x004e
#define XK_O                 0x004f
#define XK_P                 0x0050
#define XK_Q                 0x0051
#define XK_R                 0x0052
#define XK_S                 0x0053
#define XK_T                 0x0054
#define XK_U                 0x0055
#define XK_V                 0x0056
#define XK_W                 0x0057
#define XK_X                 0x0058
#define XK_Y                 0x0059
#define XK_Z                 0x005a
#define XK_bracketleft       0x005b
#define XK_backslash         0x005c
#define XK_bracketright      0x005d
#define XK_asciicircum       0x005e
#define XK_underscore        0x005f
#define XK_grave             0x0060
// Lower case lies 0x20 above upper case, the offset keysym_for_key adds.
#define XK_a                 0x0061
#define XK_b                 0x0062
#define XK_c                 0x0063
#define XK_d                 0x0064
#define XK_e                 0x0065
#define XK_f                 0x0066
#define XK_g                 0x0067
#define XK_h                 0x0068
#define XK_i                 0x0069
#define XK_j                 0x006a
#define XK_k                 0x006b
#define XK_l                 0x006c
#define XK_m                 0x006d
#define XK_n                 0x006e
#define XK_o                 0x006f
#define XK_p                 0x0070
#define XK_q                 0x0071
#define XK_r                 0x0072
#define XK_s                 0x0073
#define XK_t                 0x0074
#define XK_u                 0x0075
#define XK_v                 0x0076
#define XK_w                 0x0077
#define XK_x                 0x0078
#define XK_y                 0x0079
#define XK_z                 0x007a
#define XK_braceleft         0x007b
#define XK_bar               0x007c
#define XK_braceright        0x007d
#define XK_asciitilde        0x007e

#ifdef __cplusplus
extern "C" {
#endif

// Connection and screen.
Status XInitThreads(void);
Display* XOpenDisplay(const char* display_name);
int XCloseDisplay(Display* display);
int MKXDefaultScreen(Display* display);
// The window functions take id 1 as the root: XGetGeometry reports it, and XTranslateCoordinates
// places it at 0, 0.
Window MKXRootWindow(Display* display, int screen);
unsigned long MKXBlackPixel(Display* display, int screen);
unsigned long MKXWhitePixel(Display* display, int screen);
int MKXDefaultDepth(Display* display, int screen);
Visual* MKXDefaultVisual(Display* display, int screen);
GC MKXDefaultGC(Display* display, int screen);
Colormap MKXDefaultColormap(Display* display, int screen);
int MKXDisplayWidth(Display* display, int screen);
int MKXDisplayHeight(Display* display, int screen);
int XLockDisplay(Display* display);
int XUnlockDisplay(Display* display);
int XFree(void* data);
unsigned long XNextRequest(Display* display);
Bool XQueryExtension(Display* display, const char* name, int* major_opcode, int* first_event,
                     int* first_error);

// Blocks until the display has events queued (the calling thread's window
// messages are translated meanwhile), MKXWakeUp was called, or timeout_ms
// (milliseconds; < 0: no limit) pass. > 0 input or a wake-up, 0 timeout,
// < 0 error.
int MKXWaitForInput(Display* display, int timeout_ms);
// Ends a MKXWaitForInput at once, or the next one when none is waiting; from
// any thread (a console control handler's too).
void MKXWakeUp(Display* display);

// Windows.
Window XCreateSimpleWindow(Display* display, Window parent, int x, int y, unsigned int width,
                           unsigned int height, unsigned int border_width, unsigned long border,
                           unsigned long background);
// Later calls with this id find no window handle; the moving, raising and naming calls then do
// nothing, while mapping and resizing return 0.
int XDestroyWindow(Display* display, Window w);
// Shows the window's back buffer at once, so what was drawn before mapping appears without an
// XFlush.
int XMapWindow(Display* display, Window w);
int XUnmapWindow(Display* display, Window w);
int XRaiseWindow(Display* display, Window w);
int XMoveWindow(Display* display, Window w, int x, int y);
// The size is that of the client area. Windows may settle on another one, so read the result back
// with XGetGeometry.
int XResizeWindow(Display* display, Window w, unsigned int width, unsigned int height);
int XMoveResizeWindow(Display* display, Window w, int x, int y, unsigned int width,
                      unsigned int height);
// The window's icon, from values laid out as _NET_WM_ICON (width, height and
// width x height 0xAARRGGBB pixels per size): the sizes closest to the
// system's large and small icon become the caption and task bar icons.
void MKXSetWindowIcon(Display* display, Window w, const unsigned long* icons, int count);
// Windows groups windows by their program's file, not by a class name: this
// does nothing.
void MKXSetWindowClass(Display* display, Window w, const char* name);
int XStoreName(Display* display, Window w, const char* window_name);
// The mask replaces the earlier one; to add an event, pass the old bits as well.
int XSelectInput(Display* display, Window w, long event_mask);
Status XSetWMProtocols(Display* display, Window w, Atom* protocols, int count);
void XSetWMNormalHints(Display* display, Window w, XSizeHints* hints);
int XSetWindowBackground(Display* display, Window w, unsigned long background_pixel);
// Clears the back buffer; the screen follows with the next XFlush.
int XClearWindow(Display* display, Window w);
Status XGetWindowAttributes(Display* display, Window w, XWindowAttributes* attributes);
Status XGetGeometry(Display* display, Drawable d, Window* root_return, int* x_return,
                    int* y_return, unsigned int* width_return, unsigned int* height_return,
                    unsigned int* border_width_return, unsigned int* depth_return);
// Drawing goes to back buffers, so a frame ends with this call. Mapped windows are presented in
// whole, or by their noted rectangles after MKXPresentDrawnOnly.
int XFlush(Display* display);
Bool XTranslateCoordinates(Display* display, Window src_w, Window dest_w, int src_x, int src_y,
                           int* dest_x_return, int* dest_y_return, Window* child_return);
// From now on XFlush presents only what the layer's calls drew into the
// window since the last present, not its whole back buffer (drawing into the
// buffer behind the layer's back then shows only when Windows repaints).
void MKXPresentDrawnOnly(Display* display, Window w);
// A number for the connection, never that of another connection of the
// process: each XOpenDisplay after an XCloseDisplay gives a new one.
unsigned long MKXConnectionId(Display* display);

// Events.
int XSync(Display* display, Bool discard);
int XPending(Display* display);
int XNextEvent(Display* display, XEvent* event_return);
// Leaves the event in the queue, unlike XNextEvent, so the same event is delivered again by the
// next read.
int XPeekEvent(Display* display, XEvent* event_return);
Bool XCheckTypedEvent(Display* display, int event_type, XEvent* event_return);
Bool XCheckMaskEvent(Display* display, long event_mask, XEvent* event_return);
int XWindowEvent(Display* display, Window w, long event_mask, XEvent* event_return);
Status XSendEvent(Display* display, Window w, Bool propagate, long event_mask, XEvent* event_send);

// Atoms.
Atom XInternAtom(Display* display, const char* atom_name, Bool only_if_exists);
// By Xlib's convention the caller frees the returned name with XFree.
char* XGetAtomName(Display* display, Atom atom);

// Graphics contexts.
GC XCreateGC(Display* display, Drawable d, unsigned long valuemask, XGCValues* values);
int XChangeGC(Display* display, GC gc, unsigned long valuemask, XGCValues* values);
int XFreeGC(Display* display, GC gc);
int XSetForeground(Display* display, GC gc, unsigned long foreground);
int XSetBackground(Display* display, GC gc, unsigned long background);
int XSetFont(Display* display, GC gc, Font font);
int XSetLineAttributes(Display* display, GC gc, unsigned int line_width, int line_style,
                       int cap_style, int join_style);
int XSetFunction(Display* display, GC gc, int function);
// A mask and a list of rectangles exclude each other: has_clip_rects in the context records which
// of them applies.
int XSetClipMask(Display* display, GC gc, Pixmap pixmap);
int XSetClipOrigin(Display* display, GC gc, int clip_x_origin, int clip_y_origin);
// The rectangles are relative to the clip origin, so moving the origin moves the clip without a
// new list.
int XSetClipRectangles(Display* display, GC gc, int clip_x_origin, int clip_y_origin,
                       XRectangle* rectangles, int n, int ordering);

// Drawing.
int XDrawPoint(Display* display, Drawable d, GC gc, int x, int y);
int XDrawPoints(Display* display, Drawable d, GC gc, XPoint* points, int npoints, int mode);
int XDrawLine(Display* display, Drawable d, GC gc, int x1, int y1, int x2, int y2);
int XDrawLines(Display* display, Drawable d, GC gc, XPoint* points, int npoints, int mode);
// The outline runs through x + width and y + height, so a 10 x 5 rectangle touches 11 x 6 pixels.
// XFillRectangle covers exactly 10 x 5.
int XDrawRectangle(Display* display, Drawable d, GC gc, int x, int y, unsigned int width,
                   unsigned int height);
int XDrawRectangles(Display* display, Drawable d, GC gc, XRectangle* rectangles, int nrectangles);
int XFillRectangle(Display* display, Drawable d, GC gc, int x, int y, unsigned int width,
                   unsigned int height);
int XFillRectangles(Display* display, Drawable d, GC gc, XRectangle* rectangles, int nrectangles);
// Angles are in 64ths of a degree, counted anticlockwise from three o'clock: 0 and 5760 give the
// upper right quarter.
int XDrawArc(Display* display, Drawable d, GC gc, int x, int y, unsigned int width,
             unsigned int height, int angle1, int angle2);
int XFillArc(Display* display, Drawable d, GC gc, int x, int y, unsigned int width,
             unsigned int height, int angle1, int angle2);
int XFillPolygon(Display* display, Drawable d, GC gc, XPoint* points, int npoints, int shape,
                 int mode);
// In Xlib a width or height of 0 reaches to the window's right or bottom edge.
int XClearArea(Display* display, Window w, int x, int y, unsigned int width, unsigned int height,
               Bool exposures);

// Pixmaps and images.
Pixmap XCreatePixmap(Display* display, Drawable d, unsigned int width, unsigned int height,
                     unsigned int depth);
int XFreePixmap(Display* display, Pixmap pixmap);
// Rows start on whole bytes with the lowest bit leftmost: a width of 10 takes 2 bytes per row.
Pixmap XCreateBitmapFromData(Display* display, Drawable d, const char* data, unsigned int width,
                             unsigned int height);
int XCopyArea(Display* display, Drawable src, Drawable dest, GC gc, int src_x, int src_y,
              unsigned int width, unsigned int height, int dest_x, int dest_y);
// By Xlib's convention the image takes over data, and XDestroyImage frees it together with the
// record. Pass memory from malloc, or clear the pointer before destroying the image.
XImage* XCreateImage(Display* display, Visual* visual, unsigned int depth, int format, int offset,
                     char* data, unsigned int width, unsigned int height, int bitmap_pad,
                     int bytes_per_line);
int XDestroyImage(XImage* image);
unsigned long XGetPixel(XImage* image, int x, int y);
// Changes the image in memory; it takes an XPutImage to bring it into a drawable.
int XPutPixel(XImage* image, int x, int y, unsigned long pixel);
int XPutImage(Display* display, Drawable d, GC gc, XImage* image, int src_x, int src_y,
              int dest_x, int dest_y, unsigned int width, unsigned int height);
XImage* XGetImage(Display* display, Drawable d, int x, int y, unsigned int width,
                  unsigned int height, unsigned long plane_mask, int format);

// Fonts and text.
XFontStruct* XLoadQueryFont(Display* display, const char* name);
int XFreeFont(Display* display, XFontStruct* font_struct);
// The count is in bytes, so a UTF-8 character may count for more than one.
int XTextWidth(XFontStruct* font_struct, const char* string, int count);
// y is the baseline. To put the top of the text at a given row, add the font's ascent to it.
int XDrawString(Display* display, Drawable d, GC gc, int x, int y, const char* string, int length);
// Also fills the background behind the text, which lets new text replace old without clearing
// first.
int XDrawImageString(Display* display, Drawable d, GC gc, int x, int y, const char* string,
                     int length);

// Colours and keyboard symbols.
Status XAllocColor(Display* display, Colormap colormap, XColor* color);
// Goes from the pixel to the channels: the caller sets pixel and reads the colour. XAllocColor
// goes the other way.
Status XQueryColor(Display* display, Colormap colormap, XColor* color);
int XQueryColors(Display* display, Colormap colormap, XColor* colors, int ncolors);
Status XAllocNamedColor(Display* display, Colormap colormap, const char* color_name,
                        XColor* screen_def_return, XColor* exact_def_return);
// Returns the number of bytes written and adds no terminator, so use the count when reading the
// buffer.
int XLookupString(XKeyEvent* event, char* buffer_return, int bytes_buffer, KeySym* keysym_return,
                  XComposeStatus* status_in_out);
// Index 0 asks for the unshifted symbol and 1 for the shifted one, whatever the event's state
// says.
KeySym XLookupKeysym(XKeyEvent* event, int index);
const char* XKeysymToString(KeySym keysym);
KeySym XStringToKeysym(const char* string);

// Child processes, by process id; process_handle is a Win32 process HANDLE.
void mk_win32_register_child(int pid, void* process_handle);
int mk_win32_child_exited(int pid, int* status);
int mk_win32_kill_child(int pid);

#ifdef __cplusplus
}
#endif
