#include "BoardAids.h"

#include "AlarmSound.h"
#include "BumpBar.h"
#include "KitchenSound.h"
#include "NewTicketHighlight.h"
#include "ScreenAwake.h"
#include "ServiceSummary.h"
#include "board/BoardView.h"
#include "settings/AlarmSettings.h"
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
    auto *alarm = new AlarmSound(board, readAlarmSettings(boardSettingsPath()).larmljud);
    alarm->play = [player] {
        player->playAlarm();
    };
    // The settings window lets the installer hear both, whatever the tick boxes say.
    QObject::connect(&board, &BoardView::soundRequested, player, [player](bool isAlarm) {
        isAlarm ? player->playAlarm() : player->playChime();
    });
    new ScreenAwake(board);
    return player;
}
