#include "BoardAids.h"

#include "BumpBar.h"
#include "NewTicketHighlight.h"
#include "ScreenAwake.h"
#include "ServiceSummary.h"
#include "settings/BoardSettings.h"
#include "settings/NewTicketSettings.h"

void installBoardAids(BoardView &board)
{
    new BumpBar(board);
    const NewTicketSignal signal = readNewTicketSignal(boardSettingsPath());
    new NewTicketHighlight(board, signal.flash, signal.sound);
    new ServiceSummary(board);
    new ScreenAwake(board);
}
