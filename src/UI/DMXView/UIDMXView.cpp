/*
 * Runs one monitor window on two timers: one services the merge table and counts the live sources,
 * the other copies the merged levels into the cells. The spin box value selects both the block of
 * universes and the watch inside it. Since other monitors can move the shared watches, both timers
 * check that the watch still belongs to the wanted universe before they read it.
 */
#include "UI/DMXView/UIDMXView.h"

#include "UI/DMXGrid/DMXChannel.h"
#include "UI/DMXGrid/DmxGrid.h"
#include "UI/DMXView/DmxMerge.h"
#include "UI/DMXView/DmxMergeFeeder.h"
#include "sACN/sACN.h"
#include "ui_UIDMXView.h"

namespace KeltoManager::UI {

UIDMXView::UIDMXView(ArtNet::I_ArtNet* artNet, sACN::I_sACN* sacn, DmxMergeFeeder& feeder, QWidget* parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::UIDMXView>()),
      artNet(artNet),
      sacn(sacn),
      feeder(feeder)
{
    ui->setupUi(this);
    scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    scene.setBackgroundBrush(QColor(33, 33, 33));
    ui->graphicsView->setScene(&scene);

    this->feeder.attach(this, artNet, sacn);
    connect(&ticker, &QTimer::timeout, this, &UIDMXView::serviceTick);
    connect(ui->universeSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &UIDMXView::universeChanged);
    connect(ui->channelIndexCheckBox, &QCheckBox::stateChanged, this, &UIDMXView::channelIndexEnabled);
    connect(ui->displayComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &UIDMXView::displayValueChanged);
    connect(&refresher, &QTimer::timeout, this, &UIDMXView::updateDMXChannels);
    ticker.start(kTickMs);
    refresher.start(kRefreshMs);
}

// The feeder must outlive the window, which is removed from its monitors here.
UIDMXView::~UIDMXView() { feeder.detach(this); }

void UIDMXView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The cells are built at the first show only. Mode and numbering are applied right after,
    // because earlier changes of those controls found no cells.
    if (!cells.isEmpty())
        return;
    cells = DmxGrid::build(scene, *ui->graphicsView);
    displayValueChanged(ui->displayComboBox->currentIndex());
    channelIndexEnabled(ui->channelIndexCheckBox->checkState());
}

// Blocks start at multiples of 32, so the remainder is the watch: universe 70 is watch 6 of block
// 2.
int UIDMXView::watchIndex() const { return ui->universeSpinBox->value() % DmxMerge::kWatches; }

void UIDMXView::serviceTick()
{
    feeder.linkGeneratorOutput(this);
    DmxMerge::Table& table = feeder.table();
    // Each call serves one watch and moves on to the next, so 32 calls make a full round.
    for (int i = 0; i < DmxMerge::kWatches; ++i)
        table.service();

    // A watch moved to another block by another monitor shows nothing here.
    int artNetCount = 0;
    int sacnCount = 0;
    if (const DmxMerge::UniverseSlot* slot = table.watchedUniverse(watchIndex(), quint16(ui->universeSpinBox->value()))) {
        for (const DmxMerge::SourceSlot& source : slot->sources) {
            if (!source.levelsLive())
                continue;
            if (source.identity.kind == DmxMerge::kKindArtNet)
                ++artNetCount;
            else if (source.identity.kind == DmxMerge::kKindSacn)
                ++sacnCount;
        }
        // With no live source of either kind the levels are zeroed, so the cells drop to 0 at the
        // next refresh.
        if (artNetCount == 0 && sacnCount == 0)
            table.clearOutput(watchIndex());
    }
    // The label is written only when a count changes, not on every 25 ms tick.
    if (artNetCount != artNetSourceCount || sacnCount != sacnSourceCount) {
        artNetSourceCount = artNetCount;
        sacnSourceCount = sacnCount;
        ui->sourceLabel->setText(tr("ArtNet sources: %1\nsACN sources: %2").arg(artNetCount).arg(sacnCount));
    }
}

void UIDMXView::updateDMXChannels()
{
    const DmxMerge::Table& table = feeder.table();
    const DmxMerge::Frame* output = table.watchedUniverse(watchIndex(), quint16(ui->universeSpinBox->value()))
        ? table.watch(watchIndex()).output
        : nullptr;
    // Without a matching watch or a merged frame every cell shows 0.
    for (int i = 0; i < cells.size(); ++i)
        cells[i]->setValue(output ? output->values[size_t(i)] : 0);
}

void UIDMXView::universeChanged(int i)
{
    // The watches move even without an sACN controller, because Art-Net levels pass through the
    // same table.
    feeder.watchBlockOf(quint16(i));
    if (!sacn)
        return;
    // Universe 0 and those above 63999 exist only on Art-Net.
    if (sACN::E131::isValidUniverse(i))
        sacn->setReceiveUniverse(this, ushort(i));
    else
        sacn->releaseReceiveUniverse(this);
}

void UIDMXView::displayValueChanged(int index)
{
    for (DMXChannel* cell : qAsConst(cells))
        cell->setDisplayMode(index);
}

void UIDMXView::channelIndexEnabled(int enabled)
{
    // The check box sends its state as a number, 0 for unchecked, and anything else shows the
    // channel numbers.
    for (DMXChannel* cell : qAsConst(cells))
        cell->setShowChannelNumber(enabled != 0);
}

} // namespace KeltoManager::UI
