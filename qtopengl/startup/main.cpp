/*
 * Enters the program and returns runProgram's result as exit code.
 */
#include "NimboMain.h"

int main(int argc, char** argv)
{
    return Nimbo::runProgram(argc, argv);
}
