// zeqwun-wrp: the console wrapper.
#include "wrapper/zeqwun_wrp.h"

int main() { return wrapper::wrapper_main(); }
