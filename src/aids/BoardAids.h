#pragma once

class BoardView;
class KitchenSound;

// What the board offers beyond touch: the keyboard and bump bar (BumpBar), the signal of new
// tickets (NewTicketHighlight, set by NYBLINKA, NYLJUD and NYLJUDFIL in "SPISKO.INI"), the
// service summary in the top bar (ServiceSummary), the sound player (KitchenSound), the alarm's
// sound (AlarmSound) and the screen kept awake while tickets wait (ScreenAwake). All are children
// of the board; none changes what the board does by touch.
// Returns the board's sound player (also found by board.findChild<KitchenSound *>()).
KitchenSound *installBoardAids(BoardView &board);
