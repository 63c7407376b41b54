/* A small Windows program whose resources the editor rewrites; it exits with 7. */
int main(void) { return 7; }
