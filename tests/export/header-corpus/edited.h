// Puts a continued directive, comments and a bare declaration before a table whose last address is
// a string.
#define X 1 \
  2
/* c */ extern const char rf_config[][2];
static const uint8_t rf_config [4][ 2 ]= { {012u, 10}, // x
 {0X1f,0xffUL,}, {"a", 1} };
