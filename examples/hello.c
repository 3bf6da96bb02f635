/* The example program of the vardo-ide example workspace. */
#include <stdio.h>

int main(void)
{
  printf("Hello, world!\n");
  return 0;
}
