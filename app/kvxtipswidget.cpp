/*
 * Shows a dialog with one tip at a time from a fixed list and keeps its place in that list in the
 * settings. The constructor builds the form, takes the tick box and the last index from the
 * settings, fills the list and then shows the tip after the stored one; the button for the next
 * tip runs the same step again. Both the tick box and the index are written at the moment they
 * change, so closing has nothing left to save. The index in memory and the stored one stay equal
 * because one method moves both.
 */
#include "app/kvxtipswidget.h"

#include "core/kvxsettingsfileformat.h"
#include "core/wjconstants.h"
#include "ui_kvxtipswidget.h"

#include <QSettings>

namespace {
// The constructor and the tick box's slot both read the setting through here, so a missing key
// means the same default to both. If they disagreed about it, the slot would take the
// constructor's own tick for a change by the user.
bool showOnStart(const QSettings &settings)
{
    // An INI file gives the value back as text, and toBool() takes only "false", "0" and the empty
    // text as false. A hand-edited "no" therefore counts as true.
    return settings
        .value(WjKey::TipsShowOnStart, KVXSettingsFileFormat::defaultValue(WjKey::TipsShowOnStart))
        .toBool();
}
} // namespace

// The order of the steps matters: form, tick box, stored index, list, first tip. Naming window
// hints here turns off the set Qt gives a dialog by default, so no hint for a close button is
// passed on. Creating the object already uses up a tip, so it should not be created just to read
// tips().
KVXTipsWidget::KVXTipsWidget(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , m_ui(new Ui::KVXTipsWidgetClass)
{
    // Sets the widget pointers that everything below uses, and connects the on_..._... slots by
    // their names. From here on a change made to the tick box by code also runs
    // on_checkBoxShowTips_stateChanged().
    m_ui->setupUi(this);
    // The form's size suits a smaller dialog font than this platform's: grow
    // to the layout rather than cut the texts of the bottom row.
    const QSize needed = layout()->minimumSize();
    // expandedTo() takes the larger value for width and height separately: 400x300 against a
    // needed 450x280 gives 450x300. The minimum is raised as well as the size, so the user cannot
    // shrink the dialog until texts are cut again. The form must have a layout at its top level,
    // as layout() would otherwise be null.
    setMinimumSize(minimumSize().expandedTo(needed));
    resize(size().expandedTo(needed));

    // A QSettings without arguments finds its storage by the application's organization and
    // program names, so these must be set before the dialog is created.
    QSettings settings;
    // Only a true value is applied; for false the box stays as the form defines it. Ticking it can
    // run the slot at once, which finds the box equal to the stored value and writes nothing.
    if (showOnStart(settings))
        m_ui->checkBoxShowTips->setChecked(true);

    // A stored index the dialog never writes (edited by hand, an old exchange
    // file) would index past the list: start again at the first tip.
    m_lastShownTip = KVXSettingsFileFormat::storedInt(settings, WjKey::TipsLastShown);
    // Must come before the range check: against a list still empty, a stored 4 would count as too
    // large, and each start would begin at the first tip again.
    fillTips();
    // With 21 tips the indexes run from 0 to 20. A stored 25 becomes -1, and the step in
    // showNextTip() turns that into 0. A stored 20 passes here and is wrapped there.
    if (m_lastShownTip >= m_tips.size())
        m_lastShownTip = -1;

    // Comes last because it needs the form, the filled list and the corrected index.
    showNextTip();
}

// Defined here and not in the header, because the header only declares the form class and deleting
// it needs the full type.
KVXTipsWidget::~KVXTipsWidget()
{
    // Frees only the holder of the pointers. The widgets themselves are children of the dialog and
    // go with it in the base class's destructor.
    delete m_ui;
}

// The browser writes its document out anew, so the result is not the text that was passed to
// setHtml(). Look for a tip's words in it rather than compare the whole.
QString KVXTipsWidget::currentHtml() const
{
    return m_ui->textBrowser->toHtml();
}

// Connected through its name alone: if the button in the form or this method is renamed without
// the other, the build still succeeds and the button does nothing.
void KVXTipsWidget::on_pushButtonNext_clicked()
{
    showNextTip();
}

// accept() hides the dialog and ends an exec() with Accepted; it does not by itself delete the
// object.
void KVXTipsWidget::on_pushButtonClose_clicked()
{
    accept();
}

// Runs for changes by the user and by code alike. The state argument is left unused, because
// isChecked() gives the bool that compares directly with the setting.
void KVXTipsWidget::on_checkBoxShowTips_stateChanged(int)
{
    QSettings settings;
    const bool stored = showOnStart(settings);
    const bool ticked = m_ui->checkBoxShowTips->isChecked();
    // Writing only a difference keeps a default from being fixed in the settings just by opening
    // the dialog. With no key and a default of true, the constructor's tick compares true with
    // true and stores nothing; unticking then compares false with true and stores false.
    if (ticked != stored)
        settings.setValue(WjKey::TipsShowOnStart, ticked);
}

// Moves on first and shows afterwards, so m_lastShownTip names the tip on display once this
// returns; -1 means that none has been shown yet.
void KVXTipsWidget::showNextTip()
{
    // Without this return an empty list would lead to an access past its end: the size less one is
    // -1, the index would go from -1 to 0, and at(0) does not exist. Neither the index nor the
    // setting is touched here.
    if (m_tips.isEmpty()) {
        m_ui->textBrowser->setHtml(QString());
        return;
    }
    // After the last tip the round starts over: 20 >= 20 sets -1, and the increment makes it 0. An
    // index of 19 stays as it is and becomes 20.
    if (m_lastShownTip >= m_tips.size() - 1)
        m_lastShownTip = -1;
    ++m_lastShownTip;

    // The frame goes through tr() too, so a translation of it has to keep the %1, or the tip has
    // no place to go.
    const QString frame
        = tr("<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\n"
             "p, li { white-space: pre-wrap; }\n"
             "</style></head><body style=\" font-family:'MS Shell Dlg 2'; font-size:8.25pt; "
             "font-weight:400; font-style:normal;\">\n"
             "<p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; "
             "-qt-block-indent:0; text-indent:0px; font-size:8pt;\">%1</body></html>");
    // The tip is inserted as markup, not as plain text, so its tags take effect.
    m_ui->textBrowser->setHtml(frame.arg(m_tips.at(m_lastShownTip)));

    // Stores the zero-based index of the tip now shown, not of the next one: "Nr. 5" is stored as
    // 4. Saving at each step keeps the place however the dialog ends.
    QSettings().setValue(WjKey::TipsLastShown, m_lastShownTip);
}

// tr() is evaluated when this runs, so the list holds the texts of the language active at
// construction and does not follow a later change.
void KVXTipsWidget::fillTips()
{
    // Keeps a repeated call from doubling the list.
    m_tips.clear();
    // The position is what the settings store, so a tip added at the end leaves stored places
    // valid, while one inserted or removed earlier shifts them. The number in each text is typed
    // by hand and must stay one above its index. The German text is also the key for its
    // translation: once reworded, it appears in German until the translation is updated.
    m_tips
        << tr("<span style=\" font-weight:600;\">Nr. 1:</span><br />Hinweis: Um Hinweise zu dem "
              "jeweiligen Eingabefeld zu erhalten, können Sie den Mauszeiger über das "
              "entsprechende Element bewegen, es erscheint dann eine kurze Beschreibung.")
        << tr("<span style=\" font-weight:600;\">Nr. 2:</span><br />Wer die Arbeit anderer "
              "kritisiert, verletzt ihr Selbstwertgefühl, auch wenn die Kritik sachlich "
              "berechtigt ist. Die Folge ist fast immer Widerstand: Der Kritisierte verteidigt "
              "sich, sucht Ausreden oder gibt die Schuld anderen. Rechnen Sie mit dieser "
              "Reaktion, nehmen Sie sie nicht persönlich und planen Sie sie ein. Wer versteht, "
              "warum sein Gegenüber so reagiert, bleibt ruhig und kommt trotzdem zum Ziel.")
        << tr("<span style=\" font-weight:600;\">Nr. 3:</span><br />Ernsthafte Kritik gehört "
              "unter vier Augen. Suchen Sie den Blickkontakt und erledigen Sie nichts nebenbei. "
              "Schildern Sie den Sachverhalt, stellen Sie den Ist-Zustand dem geforderten "
              "Soll-Zustand gegenüber und vereinbaren Sie gemeinsam die Maßnahmen zur "
              "Beseitigung. Halten Sie das Ergebnis des Gesprächs anschließend in Stichworten "
              "fest, damit später niemand über das Vereinbarte streiten muss.")
        << tr("<span style=\" font-weight:600;\">Nr. 4:</span><br />Beginnen Sie ein "
              "Kritikgespräch mit Anerkennung. Würdigen Sie, was gut gelaufen ist, und erkennen "
              "Sie die schwierigen Umstände an, unter denen gearbeitet wurde: Wetter, Termindruck "
              "oder fehlende Pläne. Bringen Sie zum Ausdruck, dass Sie der Arbeit Ihres "
              "Gegenübers grundsätzlich vertrauen. Wer sich wertgeschätzt fühlt, nimmt die "
              "anschließende Kritik viel eher an und setzt die Korrektur bereitwillig um.")
        << tr("<span style=\" font-weight:600;\">Nr. 5:</span><br />Niemand gibt gern einen "
              "Fehler zu. Lassen Sie Ihrem Gegenüber deshalb die Möglichkeit, sein Gesicht zu "
              "wahren, ganz besonders, wenn andere dabei sind. Bloßstellen erzeugt Trotz und "
              "verhärtet die Fronten, oft für die ganze restliche Bauzeit. Bieten Sie lieber "
              "einen Ausweg an, etwa eine unklare Planvorgabe oder einen Übermittlungsfehler, "
              "und konzentrieren Sie sich auf die Beseitigung des Mangels.")
        << tr("<span style=\" font-weight:600;\">Nr. 6:</span><br />Am wirksamsten ist ein "
              "Fehler, den der andere selbst findet. Fragen Sie zum Beispiel: \"Können Sie mir "
              "zeigen, wie das im Plan vorgesehen ist?\" Der Vergleich mit dem Plan führt ihn "
              "von allein zur Abweichung, und er wird sie aus eigenem Antrieb korrigieren. "
              "Dramatisieren Sie dabei die Folgen nicht; eine sachliche Frage erreicht mehr "
              "als jede Drohung mit Kosten oder Rückbau.")
        << tr("<span style=\" font-weight:600;\">Nr. 7:</span><br />Anordnungen, die "
              "Mehrarbeit verursachen, setzen Autorität voraus. Sie entsteht aus "
              "Persönlichkeit, sicherem Auftreten, Fachkenntnis und Erfahrung. Wo das allein "
              "nicht reicht, geben Prämien für gute Leistung oder Abzüge für Mängel Ihren "
              "Anordnungen zusätzliches Gewicht. Achten Sie darauf, dass beides vertraglich "
              "abgesichert ist, und wenden Sie es dann konsequent und für alle gleich an.")
        << tr("<span style=\" font-weight:600;\">Nr. 8:</span><br />Private Gespräche und "
              "Späße auf der Baustelle mindern Ihre Autorität. Bleiben Sie freundlich, aber "
              "zurückhaltend, vermeiden Sie das Du und lehnen Sie größere Einladungen ab, etwa "
              "zum Essen oder zu Feiern der Firmen. Eine Tasse Kaffee im Baucontainer dürfen "
              "Sie dagegen ruhig annehmen. Wer Abstand hält, kann später Mängel ohne "
              "Rücksicht auf persönliche Verpflichtungen beanstanden.")
        << tr("<span style=\" font-weight:600;\">Nr. 9:</span><br />Passen Sie Sprache und "
              "Inhalt Ihrer Anweisungen dem Niveau Ihres Gesprächspartners an, nicht "
              "akademischen Maßstäben. Ein Facharbeiter braucht eine klare, anschauliche "
              "Anweisung, keinen Vortrag mit Fachbegriffen aus der Norm. Prüfen Sie durch "
              "Nachfragen, ob Sie verstanden wurden. Was nicht verstanden wurde, wird auch "
              "nicht ausgeführt, und der Mangel taucht bei der nächsten Begehung wieder auf.")
        << tr("<span style=\" font-weight:600;\">Nr. 10:</span><br />Sprechen Sie langsam, in "
              "kurzen Sätzen und mit Blickkontakt. Geben Sie niemandem Anweisungen, der gerade "
              "geht oder arbeitet; er hört nur halb zu. Wiederholen Sie wichtige Punkte ruhig "
              "ein zweites Mal. Händigen Sie bei umfangreicheren Forderungen eine kurze "
              "schriftliche Zusammenfassung aus, damit später niemand behaupten kann, er habe "
              "davon nichts gewusst.")
        << tr("<span style=\" font-weight:600;\">Nr. 11:</span><br />Lässt sich eine "
              "Diskussion nicht vermeiden, verzichten Sie auf abwertende Redewendungen wie "
              "\"Das weiß doch jeder\" oder \"Das hätten Sie sich denken können\". Solche Sätze "
              "kränken und erzeugen Widerstand, der mit der Sache nichts mehr zu tun hat. "
              "Bleiben Sie sachlich und respektvoll, auch wenn Ihr Gegenüber es nicht ist; "
              "so behalten Sie die Führung des Gesprächs.")
        << tr("<span style=\" font-weight:600;\">Nr. 12:</span><br />Wiederholen Sie Ihre "
              "Forderung ruhig und sachlich, ohne sie zu begründen oder sich dafür zu "
              "entschuldigen. Jede Begründung lädt zu neuen Einwänden ein. Lassen Sie sich "
              "nicht auf Nebenschauplätze ziehen: Wer plötzlich über Preise, andere Gewerke "
              "oder frühere Baustellen spricht, will vom eigentlichen Thema ablenken. Kehren "
              "Sie freundlich, aber bestimmt zu Ihrer Forderung zurück.")
        << tr("<span style=\" font-weight:600;\">Nr. 13:</span><br />Vergessen Sie auf der "
              "Baustelle das Sprichwort \"Der Klügere gibt nach\". Es nützt vor allem denen, "
              "die möchten, dass Sie nachgeben. Wer bei berechtigten Forderungen einlenkt, "
              "damit Ruhe herrscht, wird beim nächsten Mal erst recht auf die Probe gestellt. "
              "Bleiben Sie bei dem, was Vertrag, Plan und Regelwerk verlangen, und geben Sie "
              "nur nach, wenn Sie sich wirklich geirrt haben.")
        << tr("<span style=\" font-weight:600;\">Nr. 14:</span><br />Verstehen ausländische "
              "Arbeiter plötzlich kein Deutsch mehr, sobald es um Mängel geht, bestehen Sie "
              "auf einem deutschsprachigen Ansprechpartner der Firma. Unterbrechen Sie die "
              "Begehung und gegebenenfalls auch die Arbeiten, bis ein solcher Ansprechpartner "
              "vor Ort ist. Vermerken Sie das im Bautagesbericht. So stellen Sie sicher, dass "
              "Ihre Anordnungen ankommen und später nicht bestritten werden.")
        << tr("<span style=\" font-weight:600;\">Nr. 15:</span><br />Lob motiviert, wenn es "
              "richtig eingesetzt wird. Loben Sie konkret: nicht \"gute Arbeit\", sondern "
              "\"die Fugen im Sichtmauerwerk sind sehr sauber ausgeführt\". Übertreiben Sie "
              "nicht, sonst wirkt das Lob unglaubwürdig. Und nehmen Sie es nicht mit einem "
              "nachgeschobenen \"aber\" wieder zurück; Kritik gehört in ein eigenes Gespräch, "
              "nicht in denselben Satz.")
        << tr("<span style=\" font-weight:600;\">Nr. 16:</span><br />Verstöße gegen "
              "Vorschriften werden oft damit entschuldigt, dass die Vorschrift selbst in Frage "
              "gestellt wird: \"Das macht doch keiner so.\" Lassen Sie sich darauf nicht ein. "
              "Der Bauleiter macht die Vorschriften nicht, er sorgt für ihre Einhaltung. "
              "Einwände gegen eine Regel hätten vor Vertragsschluss vorgebracht werden müssen; "
              "auf der Baustelle kommen sie zu spät.")
        << tr("<span style=\" font-weight:600;\">Nr. 17:</span><br />Vorschriften werden "
              "selten auf einmal ausgehebelt, sondern scheibchenweise, wie bei einer Salami. "
              "Jede einzelne kleine Abweichung scheint kaum der Rede wert, doch in der Summe "
              "gilt die Regel irgendwann nicht mehr. Beanstanden Sie deshalb jede bemerkte "
              "Abweichung sofort, auch die kleine. Wer einmal wegschaut, muss sich beim "
              "nächsten Mal fragen lassen, warum es diesmal nicht gehen soll.")
        << tr("<span style=\" font-weight:600;\">Nr. 18:</span><br />Diskussionen kosten Zeit, "
              "und Zeit ist auf der Baustelle knapp. Eine klare Anordnung zur Nachbesserung "
              "wirkt besser als jedes lange Gespräch über das Für und Wider. Formulieren Sie "
              "sie eindeutig, mit Frist und Ergebnis. Entschuldigen Sie sich nicht für Ihre "
              "Anordnung und rechtfertigen Sie sie nicht; das schwächt sie nur und lädt zu "
              "weiteren Verhandlungen ein.")
        << tr("<span style=\" font-weight:600;\">Nr. 19:</span><br />Höflichkeit und Respekt "
              "gehören auch auf die Baustelle. Grüßen Sie jeden, vom Polier bis zum Helfer. "
              "Entschuldigen Sie sich, wenn Sie einen Termin versäumt haben, sagen Sie bitte "
              "und sprechen Sie die Leute mit ihrem Namen an. Kritisieren Sie niemals "
              "jemanden vor seinen Untergebenen; ein Polier, der vor seiner Kolonne "
              "bloßgestellt wurde, wird Ihnen nicht mehr helfen.")
        << tr("<span style=\" font-weight:600;\">Nr. 20:</span><br />Sympathie erleichtert "
              "die Zusammenarbeit. Suchen Sie Gemeinsamkeiten mit Ihrem Gegenüber, etwa die "
              "Herkunft, den Beruf oder gemeinsame frühere Baustellen. Sprechen Sie von "
              "<i>wir</i>: Wir arbeiten gemeinsam an einem mängelfreien Bauwerk. Wer sich als "
              "Teil einer Mannschaft fühlt, setzt sich für das gemeinsame Ziel ein und nimmt "
              "auch Anordnungen leichter an.")
        << tr("<span style=\" font-weight:600;\">Nr. 21:</span><br />Bei einem sehr "
              "hartgesottenen Gegenüber hilft manchmal ein Umweg: Fordern Sie eine Zeit lang "
              "konsequent Abriss und Neuherstellung der mangelhaften Leistung. Wenn er "
              "schließlich selbst eine andere Art der Nachbesserung vorschlägt, nehmen Sie "
              "diesen Vorschlag ausnahmsweise an. Er hat dann das Gefühl, sich durchgesetzt "
              "zu haben, und Sie haben eine ordentliche Beseitigung des Mangels erreicht.");
}
