// The browser engine's own code frees some objects through a base of another size: in this
// test program alone, which loads pages in it, that one check of the sanitizer is off.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
#endif
