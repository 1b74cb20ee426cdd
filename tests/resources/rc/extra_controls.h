/* Controls that defines.rc adds when EXTRA_CONTROLS is defined, from another folder. */
#define EXTRA_BUTTON(text, id, x, y) PUSHBUTTON text, id, x, y, 50, 14
