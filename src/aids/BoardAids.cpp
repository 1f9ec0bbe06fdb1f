#include "BoardAids.h"

#include "AlarmSound.h"
#include "BumpBar.h"
#include "NewTicketHighlight.h"
#include "ScreenAwake.h"
#include "ServiceSummary.h"
#include "board/BoardView.h"
#include "settings/AlarmSettings.h"
#include "settings/BoardSettings.h"
#include "settings/NewTicketSettings.h"

void installBoardAids(BoardView &board)
{
    new BumpBar(board);
    const NewTicketSignal signal = readNewTicketSignal(boardSettingsPath());
    auto *highlight = new NewTicketHighlight(board, signal.flash, signal.sound);
    new ServiceSummary(board);
    auto *alarm = new AlarmSound(board, readAlarmSettings(boardSettingsPath()).larmljud);
    QObject::connect(&board, &BoardView::soundRequested, alarm, [highlight, alarm](bool isAlarm) {
        isAlarm ? alarm->play() : highlight->sound();
    });
    new ScreenAwake(board);
}
