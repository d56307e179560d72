#pragma once
// There is no Qt for MinGW here: the export test needs only the two export macros, which on
// Windows are the compiler's dllexport and dllimport.
#define Q_DECL_EXPORT __declspec(dllexport)
#define Q_DECL_IMPORT __declspec(dllimport)
