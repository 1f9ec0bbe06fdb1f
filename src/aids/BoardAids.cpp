#include "BoardAids.h"

#include "BumpBar.h"
#include "KitchenSound.h"
#include "NewTicketHighlight.h"
#include "ServiceSummary.h"
#include "settings/BoardSettings.h"
#include "settings/NewTicketSettings.h"

KitchenSound *installBoardAids(BoardView &board)
{
    new BumpBar(board);
    const NewTicketSignal signal = readNewTicketSignal(boardSettingsPath());
    auto *player = new KitchenSound(&board);
    // Only a board that chimes says that the chosen chime cannot be played.
    if (signal.sound)
        player->setChimeFile(signal.soundFile);
    new NewTicketHighlight(board, signal.flash, signal.sound, player);
    new ServiceSummary(board);
    return player;
}
