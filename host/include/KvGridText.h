#pragma once

// A grid's content and column layout as plain data, for the services (vouchers, reports,
// exports, column settings) and for tests.

#include "KvPublicExport.h"
#include "KvServices.h"

class TNextGrid;

// Columns in screen order with their shown texts; `shownOnly` leaves out hidden and
// AlwaysHide columns (reports, exports). Vouchers take every column of their print grid. The
// rows are every row of the result a paged grid shows a page of (TNextGrid::IsPaged).
KVPUBLIC_EXPORT KvGridText KvGridToText(const TNextGrid *grid, bool shownOnly);
// The columns the settings dialog offers (AlwaysHide left out), in screen order.
KVPUBLIC_EXPORT KvColumnSettings KvGridColumnSettings(const TNextGrid *grid);
// Applies visibility, width and order; AlwaysHide columns and unknown names are ignored.
KVPUBLIC_EXPORT void KvApplyGridColumnSettings(TNextGrid *grid, const KvColumnSettings &settings);
// The settings key a screen loads a grid's column layout under (KvLoadGridColumnDefaultSet),
// kept on the grid as this property so that its context menu stores the layout there too.
inline constexpr char KvGridColumnKeyProperty[] = "kvColumnKey";
