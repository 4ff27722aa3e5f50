#include "platform/file_dialog.h"

#include "text_convert.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

#include <utility>

namespace platform {

namespace {

FileDialog::Runner &ActiveRunner() {
    static FileDialog::Runner Runner;
    return Runner;
}

// Qt's file model writes sizes and dates in the system's locale, while the dialog's words follow
// the default one, which the chosen language sets: these two columns follow it too.
class SizesAndDatesInDefaultLocale : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &Index, int Role) const override {
        enum { SizeColumn = 1, DateColumn = 3 };
        const auto *Files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (Files == nullptr || Role != Qt::DisplayRole)
            return QIdentityProxyModel::data(Index, Role);
        const QModelIndex Source = mapToSource(Index);
        if (Index.column() == DateColumn)
            return QLocale().toString(Files->lastModified(Source), QLocale::ShortFormat);
        if (Index.column() == SizeColumn && !Files->isDir(Source))
            return QLocale().formattedDataSize(Files->size(Source));
        return QIdentityProxyModel::data(Index, Role);
    }
};

} // namespace

QStringList NameFilters(std::string_view Filter) {
    const QStringList Parts = text_convert::ToQString(Filter).split('|');
    QStringList Result;
    for (qsizetype i = 0; i + 1 < Parts.size(); i += 2) {
        QStringList Patterns = Parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString &Pattern : Patterns) {
            Pattern = Pattern.trimmed();
            // A name without a dot has no "." to match here.
            if (Pattern == QLatin1String("*.*"))
                Pattern = QStringLiteral("*");
        }
        Result << Parts[i] + QStringLiteral(" (") + Patterns.join(' ') + QStringLiteral(")");
    }
    return Result;
}

bool FileDialog::Execute(QWidget *Owner) {
    if (ActiveRunner())
        return ActiveRunner()(*this, Owner);

    QFileDialog Dialog(Owner, Title);
    // Qt's own dialog only; a native one shows what the desktop's locale gives.
    Dialog.setProxyModel(new SizesAndDatesInDefaultLocale(&Dialog));
    Dialog.setNameFilters(Filter);
    if (DialogMode == Mode::OpenFiles) {
        Dialog.setAcceptMode(QFileDialog::AcceptOpen);
        Dialog.setFileMode(QFileDialog::ExistingFiles);
        Dialog.setViewMode(QFileDialog::Detail);
        Dialog.setSizeGripEnabled(true);
        Dialog.setDirectory(InitialDir);
        // A default extension only matters where a typed name lacks one; here every name must
        // exist as typed, so it is not applied.
        if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
            return false;
        Files = Dialog.selectedFiles();
        return true;
    }

    Dialog.setAcceptMode(DialogMode == Mode::Save ? QFileDialog::AcceptSave
                                                  : QFileDialog::AcceptOpen);
    Dialog.setFileMode(QFileDialog::AnyFile);
    // Only the descriptions show, and an existing target is taken without a question.
    Dialog.setOptions(QFileDialog::HideNameFilterDetails | QFileDialog::DontConfirmOverwrite);
    if (!DefaultExt.isEmpty())
        Dialog.setDefaultSuffix(DefaultExt.startsWith('.') ? DefaultExt.mid(1) : DefaultExt);
    const QFileInfo Current(FileName);
    const bool HasFolder = FileName.contains('/');
    Dialog.setDirectory(HasFolder ? Current.path() : InitialDir);
    if (!FileName.isEmpty())
        Dialog.selectFile(Current.fileName());
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return false;
    FileName = Dialog.selectedFiles().constFirst();
    return true;
}

FileDialog::Runner FileDialog::SetRunner(Runner NewRunner) {
    return std::exchange(ActiveRunner(), std::move(NewRunner));
}

} // namespace platform
