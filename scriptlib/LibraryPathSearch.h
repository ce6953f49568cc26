// "findPathInArray": a shortest 4-connected path over a grid of tile numbers that a script keeps
// as an array of columns (tiles[x][y]).
//
// The four sets are arrays of tile numbers, each optional (null or empty means no rule): a cell
// may be entered when its tile is in the walk set and not in the no-walk set, and the path may
// end on it when its tile is in the stop set and not in the no-stop set. At least one of the
// walk sets and one of the stop sets must be given. The search is breadth first, trying the
// neighbours up, left, down, right; the start cell is never marked visited, so a path may come
// back to it. It takes at most `limit` cells (10000 at most) from its queue.
//
// The result is a temporary array of points from the start cell to the end cell, each an array
// of x and y; null when no path was found or the arguments do not describe a grid (including a
// grid too large to copy into memory).
#pragma once

class TKelnoVar;

TKelnoVar* findPathInArray(TKelnoVar* tiles, TKelnoVar* walk, TKelnoVar* noWalk, TKelnoVar* stop,
                           TKelnoVar* noStop, int startX, int startY, int limit);
